#include "lib/storage/image_header.hpp"

#include <algorithm>
#include <array>

namespace tarvelo {

namespace {

using Kind = ImageHeader::Kind;

// Reads through a byte source one window at a time, within a fixed number of windows.
class Cursor {
public:
    explicit Cursor(const ByteSource& read) : read_(read) {}

    // The bytes at [offset, offset + length), or false when the data ends first, the reads are
    // spent or the source fails.
    bool bytes(std::uint64_t offset, std::size_t length, std::string_view& out) {
        if (!covers(offset, length) && (!fill(offset, length) || window_.size() < length)) return false;
        out = std::string_view(window_).substr(static_cast<std::size_t>(offset - start_), length);
        return true;
    }

    // Whatever lies at the start, up to `length` bytes.
    std::string_view head(std::size_t length) {
        if (!fill(0, length)) return {};
        return std::string_view(window_).substr(0, std::min(length, window_.size()));
    }

    bool failed() const { return failed_; }
    // More was asked for than the reads allow: what lies beyond is unknown, not absent.
    bool spent() const { return spent_; }

private:
    bool covers(std::uint64_t offset, std::size_t length) const {
        return offset >= start_ && offset - start_ <= window_.size() && window_.size() - (offset - start_) >= length;
    }

    bool fill(std::uint64_t offset, std::size_t length) {
        if (failed_) return false;
        if (reads_ >= kImageHeaderReads) {
            spent_ = true;
            return false;
        }
        ++reads_;
        auto got = read_(offset, std::max(length, kImageHeaderWindow));
        if (!got) {
            failed_ = true;
            return false;
        }
        start_ = offset;
        window_ = std::move(*got);
        return true;
    }

    const ByteSource& read_;
    std::uint64_t start_ = 0;
    std::string window_;
    int reads_ = 0;
    bool failed_ = false;
    bool spent_ = false;
};

std::uint32_t byte_at(std::string_view b, std::size_t at) { return static_cast<unsigned char>(b[at]); }
std::uint32_t le16(std::string_view b, std::size_t at) { return byte_at(b, at) | byte_at(b, at + 1) << 8; }
std::uint32_t be16(std::string_view b, std::size_t at) { return byte_at(b, at) << 8 | byte_at(b, at + 1); }
std::uint32_t le24(std::string_view b, std::size_t at) { return le16(b, at) | byte_at(b, at + 2) << 16; }
std::uint32_t le32(std::string_view b, std::size_t at) { return le24(b, at) | byte_at(b, at + 3) << 24; }
std::uint32_t be32(std::string_view b, std::size_t at) { return be16(b, at) << 16 | be16(b, at + 2); }
std::uint64_t be64(std::string_view b, std::size_t at) {
    return static_cast<std::uint64_t>(be32(b, at)) << 32 | be32(b, at + 4);
}

ImageHeader image(std::string_view format, std::uint64_t width, std::uint64_t height) {
    if (width == 0 || height == 0 || width > UINT32_MAX || height > UINT32_MAX) return {Kind::damaged, format};
    return {Kind::image, format, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
}

// A size that could not be read: the source failed, or the header is cut short or malformed.
ImageHeader unsized(const Cursor& cursor, std::string_view format) {
    return {cursor.failed() ? Kind::unread : Kind::damaged, format};
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// A PNG's size is in its first chunk, the header, right after the signature at `at`.
ImageHeader png_at(Cursor& cursor, std::uint64_t at, std::string_view format) {
    std::string_view b;
    if (!cursor.bytes(at + 8, 16, b) || b.substr(4, 4) != "IHDR") return unsized(cursor, format);
    return image(format, be32(b, 8), be32(b, 12));
}

bool starts_frame(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments to the first frame header as the decoder does: whatever is not 0xFF before
// a marker is passed over, and so are fill bytes.
ImageHeader jpeg(Cursor& cursor) {
    std::uint64_t at = 2;
    std::string_view b;
    while (true) {
        if (!cursor.bytes(at, 1, b)) return unsized(cursor, "JPEG");
        ++at;
        if (byte_at(b, 0) != 0xFF) continue;
        do {
            if (!cursor.bytes(at, 1, b)) return unsized(cursor, "JPEG");
            ++at;
        } while (byte_at(b, 0) == 0xFF);
        const std::uint32_t marker = byte_at(b, 0);
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        // Another image start, the end, or the scan before any frame header: no size to be had.
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) return {Kind::damaged, "JPEG"};
        if (!cursor.bytes(at, 2, b)) return unsized(cursor, "JPEG");
        const std::uint32_t length = be16(b, 0);
        if (length < 2) return {Kind::damaged, "JPEG"};
        if (starts_frame(marker)) {
            // Length, sample precision, then the height and the width.
            if (length < 7 || !cursor.bytes(at + 3, 4, b)) return unsized(cursor, "JPEG");
            return image("JPEG", be16(b, 2), be16(b, 0));
        }
        at += length;
    }
}

// The engine draws the first frame on a canvas the size of the logical screen, widened to the
// frame where the frame reaches beyond it.
ImageHeader gif(Cursor& cursor) {
    std::string_view b;
    if (!cursor.bytes(6, 7, b)) return unsized(cursor, "GIF");
    std::uint64_t width = le16(b, 0);
    std::uint64_t height = le16(b, 2);
    const std::uint32_t flags = byte_at(b, 4);
    std::uint64_t at = 13 + ((flags & 0x80) != 0 ? 3U << ((flags & 7) + 1) : 0);
    while (true) {
        if (!cursor.bytes(at, 1, b)) return unsized(cursor, "GIF");
        const std::uint32_t block = byte_at(b, 0);
        if (block == 0x21) {
            // An extension: its label, then data blocks until an empty one.
            at += 2;
            std::uint32_t size = 0;
            do {
                if (!cursor.bytes(at, 1, b)) return unsized(cursor, "GIF");
                size = byte_at(b, 0);
                at += 1 + size;
            } while (size != 0);
            continue;
        }
        if (block == 0x2C) {
            if (!cursor.bytes(at + 1, 8, b)) return unsized(cursor, "GIF");
            width = std::max<std::uint64_t>(width, std::uint64_t{le16(b, 0)} + le16(b, 4));
            height = std::max<std::uint64_t>(height, std::uint64_t{le16(b, 2)} + le16(b, 6));
        }
        // A frame, the trailer, or anything the decoder stops at.
        return image("GIF", width, height);
    }
}

ImageHeader webp(Cursor& cursor) {
    std::string_view b;
    // The first chunk's name and length, and the ten bytes of its data that hold the size.
    if (!cursor.bytes(12, 18, b)) return unsized(cursor, "WebP");
    const std::string_view chunk = b.substr(0, 4);
    const std::string_view data = b.substr(8);
    if (chunk == "VP8 " && data.substr(3, 3) == "\x9d\x01\x2a") {
        return image("WebP", le16(data, 6) & 0x3FFF, le16(data, 8) & 0x3FFF);
    }
    if (chunk == "VP8L" && byte_at(data, 0) == 0x2F) {
        const std::uint32_t bits = le32(data, 1);
        return image("WebP", (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") return image("WebP", std::uint64_t{le24(data, 4)} + 1, std::uint64_t{le24(data, 7)} + 1);
    return {Kind::damaged, "WebP"};
}

std::uint64_t magnitude(std::uint32_t stored) {
    const auto value = static_cast<std::int64_t>(static_cast<std::int32_t>(stored));
    return static_cast<std::uint64_t>(value < 0 ? -value : value);
}

// The size in a device-independent bitmap's own header at `at`; `stacked` halves the height, which
// an icon's bitmap counts twice (the picture and its mask). Two letters are a weak signature: a
// header size the decoder does not know means no bitmap.
ImageHeader bitmap(Cursor& cursor, std::uint64_t at, bool stacked) {
    std::string_view b;
    if (!cursor.bytes(at, 12, b)) return cursor.failed() || cursor.spent() ? unsized(cursor, "BMP") : ImageHeader{};
    const std::uint32_t size = le32(b, 0);
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    if (size == 12) {
        width = le16(b, 4);
        height = le16(b, 6);
    } else if ((size >= 16 && size <= 64) || size == 108 || size == 124) {
        if (static_cast<std::int32_t>(le32(b, 4)) <= 0) return {Kind::damaged, "BMP"};
        width = le32(b, 4);
        height = magnitude(le32(b, 8));
    } else {
        return {};
    }
    return image("BMP", width, stacked ? height / 2 : height);
}

std::uint64_t area(const ImageHeader& header) { return std::uint64_t{header.width} * header.height; }

// Every entry of an icon, its largest picture counted: each is a bitmap or a whole PNG file, and
// the directory's own sizes (at most 256) say nothing of the latter.
ImageHeader icon(Cursor& cursor, std::uint32_t count) {
    ImageHeader largest{Kind::damaged, "ICO"};
    std::string_view b;
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        if (!cursor.bytes(6 + std::uint64_t{entry} * 16, 16, b)) return unsized(cursor, "ICO");
        const std::uint32_t listed_width = byte_at(b, 0) == 0 ? 256 : byte_at(b, 0);
        const std::uint32_t listed_height = byte_at(b, 1) == 0 ? 256 : byte_at(b, 1);
        const std::uint64_t offset = le32(b, 12);
        if (!cursor.bytes(offset, 8, b)) return unsized(cursor, "ICO");
        ImageHeader picture = b == kPngSignature ? png_at(cursor, offset, "ICO") : bitmap(cursor, offset, true);
        if (picture.kind == Kind::not_image) picture = image("ICO", listed_width, listed_height);
        if (picture.kind != Kind::image) return {picture.kind, "ICO"};
        if (largest.kind != Kind::image || area(picture) > area(largest)) largest = picture;
    }
    largest.format = "ICO";
    return largest;
}

// ISO base media boxes: what the walk found and how far it may go.
struct BoxWalk {
    Cursor& cursor;
    ImageHeader largest{Kind::damaged, "AVIF"};
    int boxes = 0;
    bool over = false;
};

constexpr int kMaxBoxes = 4096;
constexpr int kMaxBoxDepth = 8;

void take(BoxWalk& walk, std::uint64_t width, std::uint64_t height) {
    const ImageHeader found = image("AVIF", width, height);
    if (found.kind != Kind::image) return;
    if (walk.largest.kind != Kind::image || area(found) > area(walk.largest)) walk.largest = found;
}

// 16.16 fixed point, rounded up to whole pixels.
std::uint64_t whole(std::uint32_t fixed) { return (std::uint64_t{fixed} + 0xFFFF) >> 16; }

// Every size a picture item (its spatial extent) or a track (its header) states, the largest
// counted: a grid's own extent is its whole picture, and a sequence draws at its track's size.
void walk_boxes(BoxWalk& walk, std::uint64_t from, std::uint64_t to, int depth) {
    std::string_view b;
    for (std::uint64_t at = from; at < to && !walk.over;) {
        // The data may simply end here; a box cut short is judged alike, by what was found.
        walk.over = ++walk.boxes > kMaxBoxes;
        if (walk.over || !walk.cursor.bytes(at, 16, b)) return;
        std::uint64_t size = be32(b, 0);
        std::uint64_t body = at + 8;
        if (size == 1) {
            size = be64(b, 8);
            body = at + 16;
        }
        const std::uint64_t end = size == 0 ? to : at + size;
        if (end < body || end > to) return;
        const std::string_view type = b.substr(4, 4);
        if (depth < kMaxBoxDepth && (type == "moov" || type == "trak" || type == "iprp" || type == "ipco")) {
            walk_boxes(walk, body, end, depth + 1);
        } else if (depth < kMaxBoxDepth && type == "meta") {
            walk_boxes(walk, body + 4, end, depth + 1);
        } else if (type == "ispe" && walk.cursor.bytes(body + 4, 8, b)) {
            take(walk, be32(b, 0), be32(b, 4));
        } else if (type == "tkhd" && walk.cursor.bytes(body, 1, b)) {
            const std::uint64_t sizes = body + (byte_at(b, 0) == 1 ? 88 : 76);
            if (walk.cursor.bytes(sizes, 8, b)) take(walk, whole(be32(b, 0)), whole(be32(b, 4)));
        }
        at = end;
    }
}

bool names_brand(std::string_view brands, std::string_view brand) {
    for (std::size_t at = 0; at + 4 <= brands.size(); at += 4) {
        if (brands.substr(at, 4) == brand) return true;
    }
    return false;
}

// An ISO base media file is a picture for the engine only when it is AVIF; an MP4 video is not.
ImageHeader iso_media(Cursor& cursor, std::string_view head) {
    const std::uint32_t ftyp = be32(head, 0);
    std::string_view b;
    if (ftyp < 16 || ftyp > 4096 || !cursor.bytes(8, ftyp - 8, b)) return {};
    // The major brand, the minor version, then the compatible brands.
    const std::string_view major = b.substr(0, 4);
    const std::string_view compatible = b.substr(8);
    const bool avif =
        major == "avif" || major == "avis" || names_brand(compatible, "avif") || names_brand(compatible, "avis");
    if (!avif) return {};
    BoxWalk walk{cursor};
    walk_boxes(walk, ftyp, UINT64_MAX, 0);
    // Boxes beyond the bounds may state a larger size than any found.
    if (walk.over || cursor.spent() || cursor.failed()) return unsized(cursor, "AVIF");
    return walk.largest;
}

}  // namespace

ImageHeader read_image_header(const ByteSource& read) {
    Cursor cursor(read);
    const std::string_view head = cursor.head(16);
    if (cursor.failed()) return {Kind::unread};
    if (head.starts_with(kPngSignature)) return png_at(cursor, 0, "PNG");
    if (head.starts_with("\xFF\xD8\xFF")) return jpeg(cursor);
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return gif(cursor);
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return webp(cursor);
    if (head.size() >= 12 && head.substr(4, 4) == "ftyp") return iso_media(cursor, head);
    if (head.starts_with("BM")) return bitmap(cursor, 14, false);
    // An icon or a cursor: two zero bytes, the type, and a count that no box name can spell.
    if (head.size() >= 6 && head.starts_with(std::string_view("\0\0", 2)) &&
        (le16(head, 2) == 1 || le16(head, 2) == 2)) {
        const std::uint32_t count = le16(head, 4);
        if (count >= 1 && count <= 256) return icon(cursor, count);
    }
    return {};
}

ImageHeader read_image_header(std::string_view bytes) {
    return read_image_header([bytes](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
        if (offset >= bytes.size()) return std::string();
        return std::string(bytes.substr(static_cast<std::size_t>(offset), length));
    });
}

namespace {

// Millions of pixels with one decimal, rounded up so that a picture just over the limit never
// reads as the limit itself.
std::string megapixels(std::uint64_t pixels) {
    const std::uint64_t tenths = pixels / 100'000 + (pixels % 100'000 != 0 ? 1 : 0);
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10 != 0) text += "," + std::to_string(tenths % 10);
    return text;
}

}  // namespace

std::optional<std::string> image_refusal(const ImageHeader& header) {
    if (header.kind == Kind::damaged) return "Изображение повреждено: не удалось прочитать его размер";
    if (header.kind != Kind::image) return std::nullopt;
    const std::uint64_t pixels = std::uint64_t{header.width} * header.height;
    if (pixels <= kMaxImagePixels) return std::nullopt;
    return "Изображение " + std::to_string(header.width) + " × " + std::to_string(header.height) + " пикселей (" +
           megapixels(pixels) + " Мп) слишком большое для показа — допустимо не больше " + megapixels(kMaxImagePixels) +
           " Мп";
}

}  // namespace tarvelo
