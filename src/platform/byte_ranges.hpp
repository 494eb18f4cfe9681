#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace tarvelo::platform {

struct ByteRange {
    std::uint64_t first;
    std::uint64_t last;  // inclusive
    std::uint64_t length() const { return last - first + 1; }
};

struct RangeRequest {
    enum class Kind {
        Whole,          // no usable Range header: the whole body, status 200
        Parts,          // one or more satisfiable ranges: status 206
        Unsatisfiable,  // none of the ranges lies within the body: status 416
    };
    Kind kind = Kind::Whole;
    std::vector<ByteRange> ranges;
};

// Reads a "Range" header ("bytes=0-99, 200-, -50") against a body of `size` bytes. A header that
// does not parse, asks for more ranges than is sensible, or whose ranges add up to more than the
// body, is ignored as the protocol allows: a client must not make the answer outgrow the file.
// Overlapping and touching ranges are merged and the parts come in the body's order.
RangeRequest parse_byte_ranges(std::string_view header, std::uint64_t size);

}  // namespace tarvelo::platform
