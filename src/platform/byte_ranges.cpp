/*
 * Turns a Range header into byte spans that lie inside a body of known size. The text is first
 * split at commas into specs, and one bad spec drops the whole header. The specs are then resolved
 * against the size, their total is checked, and the spans are sorted and merged. A default result,
 * meaning the whole body, is the answer to anything unusable.
 */
#include "platform/byte_ranges.hpp"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tarvelo::platform {

namespace {

// Many tiny ranges cost one part header each; a media element never asks for this many.
constexpr std::size_t kMaxRanges = 32;

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::optional<std::uint64_t> number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    // from_chars takes no sign or leading space and reports overflow as an error. The end check
    // refuses trailing text, so "1-2-3" fails on its right half "2-3".
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

struct Spec {
    std::optional<std::uint64_t> first;
    std::optional<std::uint64_t> last;  // for a suffix spec: the suffix length
};

// Either side may be missing but not both: "200-" sets only `first`, "-50" only `last`. A reversed
// pair such as "9-5" is malformed, not unsatisfiable.
std::optional<Spec> parse_spec(std::string_view text) {
    const auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    const std::string_view left = trim(text.substr(0, dash));
    const std::string_view right = trim(text.substr(dash + 1));
    Spec spec;
    if (!left.empty() && !(spec.first = number(left))) return std::nullopt;
    if (!right.empty() && !(spec.last = number(right))) return std::nullopt;
    if (!spec.first && !spec.last) return std::nullopt;
    if (spec.first && spec.last && *spec.last < *spec.first) return std::nullopt;
    return spec;
}

std::vector<ByteRange> merged(std::vector<ByteRange> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](ByteRange a, ByteRange b) { return a.first < b.first; });
    std::vector<ByteRange> out;
    for (const ByteRange& range : ranges) {
        // The + 1 joins touching ranges, so 0-99 and 100-199 become 0-199. It cannot overflow,
        // because the caller has already clipped `last` below the body size.
        if (!out.empty() && range.first <= out.back().last + 1) {
            out.back().last = std::max(out.back().last, range.last);
        } else {
            out.push_back(range);
        }
    }
    return out;
}

}  // namespace

RangeRequest parse_byte_ranges(std::string_view header, std::uint64_t size) {
    constexpr std::string_view kUnit = "bytes=";
    header = trim(header);
    if (header.substr(0, kUnit.size()) != kUnit) return {};
    header.remove_prefix(kUnit.size());

    std::vector<Spec> specs;
    while (true) {
        const auto comma = header.find(',');
        const std::string_view item = trim(header.substr(0, comma));
        // Empty items, as in "0-1,,5-6", are skipped and do not count towards the limit.
        if (!item.empty()) {
            auto spec = parse_spec(item);
            if (!spec || specs.size() == kMaxRanges) return {};
            specs.push_back(*spec);
        }
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    if (specs.empty()) return {};

    RangeRequest request{RangeRequest::Kind::Parts, {}};
    for (const Spec& spec : specs) {
        if (!spec.first) {  // the last N bytes
            if (*spec.last == 0 || size == 0) continue;
            // A suffix longer than the body means all of it. With size 1000, "-50" gives 950-999
            // and "-5000" gives 0-999.
            const std::uint64_t length = *spec.last < size ? *spec.last : size;
            request.ranges.push_back({size - length, size - 1});
        } else if (*spec.first < size) {
            const std::uint64_t last = spec.last && *spec.last < size ? *spec.last : size - 1;
            request.ranges.push_back({*spec.first, last});
        }
    }
    if (request.ranges.empty()) {
        request.kind = RangeRequest::Kind::Unsatisfiable;
        return request;
    }
    // Summed before merging, so repeats count in full: "0-99,0-99" on 100 bytes yields the whole
    // body. `total` never exceeds `size`, which keeps the subtraction from wrapping.
    std::uint64_t total = 0;
    for (const ByteRange& range : request.ranges) {
        if (range.length() > size - total) return {};
        total += range.length();
    }
    request.ranges = merged(std::move(request.ranges));
    return request;
}

}  // namespace tarvelo::platform
