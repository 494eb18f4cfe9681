// Any bytes offered as a picture: the header reader must answer within its reads, never crash, and
// a size it reads must be a size.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "lib/storage/image_header.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    int reads = 0;
    const auto header = tarvelo::read_image_header([&](std::uint64_t offset, std::size_t length) {
        if (++reads > tarvelo::kImageHeaderReads || length > tarvelo::kImageHeaderWindow) std::abort();
        if (offset >= bytes.size()) return std::optional<std::string>(std::string());
        return std::optional<std::string>(std::string(bytes.substr(static_cast<std::size_t>(offset), length)));
    });
    if (header.kind == tarvelo::ImageHeader::Kind::image && (header.width == 0 || header.height == 0)) std::abort();
    if (header.kind == tarvelo::ImageHeader::Kind::unread) std::abort();
    const auto refusal = tarvelo::image_refusal(header);
    const bool too_large = header.kind == tarvelo::ImageHeader::Kind::image &&
                           std::uint64_t{header.width} * header.height > tarvelo::kMaxImagePixels;
    if (refusal.has_value() != (too_large || header.kind == tarvelo::ImageHeader::Kind::damaged)) std::abort();
    return 0;
}
