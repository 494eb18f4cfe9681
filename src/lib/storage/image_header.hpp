#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo {

// What the first bytes of a file say about the picture in it. Only headers are read, never pixel
// data: a small file can unpack into a bitmap of gigabytes, and decoding it to learn that is the
// very harm to be avoided.
struct ImageHeader {
    enum class Kind {
        // Not a raster format the web engine decodes: anything else, an SVG drawing included.
        not_image,
        image,
        // Signed as a picture, but its size cannot be read within the bounds (cut short or malformed).
        damaged,
        // The bytes could not be read at all.
        unread,
    };
    Kind kind = Kind::not_image;
    // "PNG", "JPEG", "GIF", "WebP", "BMP", "ICO", "AVIF"; empty when not an image.
    std::string_view format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Up to `length` bytes at `offset`: fewer where the data ends, none past it; nullopt when the
// bytes cannot be read.
using ByteSource = std::function<std::optional<std::string>(std::uint64_t offset, std::size_t length)>;

// The reader asks for at most this many windows of this size; a size not found within them reads
// as damaged, whatever lies beyond.
inline constexpr std::size_t kImageHeaderWindow = 64 * 1024;
inline constexpr int kImageHeaderReads = 64;

ImageHeader read_image_header(const ByteSource& read);
ImageHeader read_image_header(std::string_view bytes);

// The most pixels (width times height) a picture may have to be imported and drawn.
inline constexpr std::uint64_t kMaxImagePixels = 100'000'000;

// Why a picture may not be imported or drawn, in the operator's words; none when it may.
std::optional<std::string> image_refusal(const ImageHeader& header);

}  // namespace tarvelo
