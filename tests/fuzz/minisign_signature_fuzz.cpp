// Any bytes as an update's signature file (the manifest carries it from the service): the reader
// answers a signature or its one fault, and a signature it reads verifies or is refused.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto read = tarvelo::update::read_minisign_signature(text);
    if (!read) {
        if (read.error() != "Подпись обновления повреждена") __builtin_trap();
        return 0;
    }
    if (read->trusted_comment.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) __builtin_trap();
    (void)tarvelo::update::verify_minisign_comment(*read, tarvelo::update::MinisignKey{});
    return 0;
}
