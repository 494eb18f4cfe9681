// Any bytes as a package header: the record reader must answer with a record or a positioned fault.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "install/header_record.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto read = tarvelo::install::read_tvpk_manifest(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!read && read.error().find(" at line ") == std::string::npos) __builtin_trap();
    return 0;
}
