/*
 * Checks the reader that finds a picture's format and size from its first bytes, and the refusal
 * text derived from them. The cases come from a JSON table whose byte recipes expand() turns into
 * file contents. The reader is run in two ways: on a whole string, and through a callback that
 * returns a piece of the file at a given offset. The callback form lets the tests count reads and
 * make one fail.
 */
#include "lib/storage/image_header.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "base/json.hpp"

namespace tarvelo {
namespace {

// Spaces only group the digits and are dropped first. Digits are then taken in pairs, so "ffd8
// ffe1" gives four bytes; an odd digit at the end is ignored.
std::string from_hex(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (c != ' ') digits += c;
    }
    std::string bytes;
    for (std::size_t at = 0; at + 1 < digits.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(digits.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

// The case table's parts: hex, text, runs of zeros and repeats (the table's own "about" says how).
std::string expand(const Json& parts) {
    std::string bytes;
    for (const Json& part : parts) {
        // A bare string is hex, while literal text comes as an object with "text"; the two must
        // not be mixed up.
        if (part.is_string()) {
            bytes += from_hex(part.get<std::string>());
        } else if (part.contains("text")) {
            bytes += part["text"].get<std::string>();
        } else if (part.contains("zeros")) {
            bytes += std::string(part["zeros"].get<std::size_t>(), '\0');
        } else {
            // The repeated value is itself a list of parts, so it is expanded once by recursion
            // and then appended the given number of times.
            const std::string once = expand(part["repeat"]);
            for (int time = 0; time < part["times"].get<int>(); ++time) bytes += once;
        }
    }
    return bytes;
}

// The names must match the table's "kind" values. The final "?" is reached only by a value outside
// the four listed, and matches none of them.
std::string_view kind_name(ImageHeader::Kind kind) {
    switch (kind) {
        case ImageHeader::Kind::not_image: return "not_image";
        case ImageHeader::Kind::image: return "image";
        case ImageHeader::Kind::damaged: return "damaged";
        case ImageHeader::Kind::unread: return "unread";
    }
    return "?";
}

Json header_cases() {
    std::ifstream in(TARVELO_SOURCE_DIR "/tests/fixtures/image-headers.json");
    return Json::parse(std::string(std::istreambuf_iterator<char>(in), {}));
}

// The same table checks the pages' reader, so the host and the pages judge every picture alike.
TEST(ImageHeader, ReadsEachCaseOfTheSharedTable) {
    const Json table = header_cases();
    // With an empty table the loop would check nothing and the test would still pass.
    ASSERT_FALSE(table["cases"].empty());
    for (const Json& c : table["cases"]) {
        const std::string name = c["name"].get<std::string>();
        const ImageHeader header = read_image_header(expand(c["bytes"]));
        EXPECT_EQ(kind_name(header.kind), c["kind"].get<std::string>()) << name;
        // A field left out of a case means an empty format or a size of zero.
        EXPECT_EQ(header.format, c.value("format", std::string())) << name;
        EXPECT_EQ(header.width, c.value("width", std::uint32_t{0})) << name;
        EXPECT_EQ(header.height, c.value("height", std::uint32_t{0})) << name;
        const auto refusal = image_refusal(header);
        // Both sides turn "no refusal" into the word "null", so a missing text and a present one
        // can be compared as strings.
        EXPECT_EQ(refusal.value_or("null"), c["refusal"].is_null() ? "null" : c["refusal"].get<std::string>()) << name;
    }
}

// Every read stays within the bounds, however far the file asks the reader to go.
TEST(ImageHeader, ReadsAtMostItsWindows) {
    const Json table = header_cases();
    for (const Json& c : table["cases"]) {
        const std::string bytes = expand(c["bytes"]);
        int reads = 0;
        std::size_t longest = 0;
        read_image_header([&](std::uint64_t offset, std::size_t length) -> std::optional<std::string> {
            ++reads;
            longest = std::max(longest, length);
            // substr throws when the offset is past the end, so that case returns an empty piece.
            // A read that starts inside but reaches too far just comes back shorter.
            if (offset >= bytes.size()) return std::string();
            return bytes.substr(static_cast<std::size_t>(offset), length);
        });
        EXPECT_LE(reads, kImageHeaderReads) << c["name"];
        EXPECT_LE(longest, kImageHeaderWindow) << c["name"];
    }
}

// A source that cannot be read says so, whether at the start or in the middle of a walk.
TEST(ImageHeader, ASourceThatFailsReadsAsUnread) {
    // No value means that the read failed, which differs from an empty string, the sign of the
    // file's end.
    EXPECT_EQ(read_image_header([](std::uint64_t, std::size_t) { return std::optional<std::string>(); }).kind,
              ImageHeader::Kind::unread);
    // A JPEG start and one segment of length 0xffff, which counts its own two bytes and so leaves
    // 65533 of content. The next marker would be at 4 + 65535 = 65539, so the reader has to ask
    // for a second offset, and that read fails.
    const std::string jpeg = from_hex("ffd8 ffe1 ffff") + std::string(65533, '\0');
    const ImageHeader header = read_image_header([&](std::uint64_t offset, std::size_t) -> std::optional<std::string> {
        if (offset != 0) return std::nullopt;
        return jpeg.substr(0, kImageHeaderWindow);
    });
    EXPECT_EQ(header.kind, ImageHeader::Kind::unread);
    // The format was known from the first read and is kept. A failed read does not prove the
    // picture bad, so there is no refusal.
    EXPECT_EQ(header.format, "JPEG");
    EXPECT_EQ(image_refusal(header), std::nullopt);
}

}  // namespace
}  // namespace tarvelo
