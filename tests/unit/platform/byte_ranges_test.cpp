#include "platform/byte_ranges.hpp"

#include <gtest/gtest.h>

namespace tarvelo::platform {
namespace {

using Kind = RangeRequest::Kind;

TEST(ByteRanges, ReadsTheFormsAMediaElementSends) {
    struct Case {
        const char* header;
        Kind kind;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    } cases[] = {
        {"bytes=0-", Kind::Parts, {{0, 99}}},
        {"bytes=10-19", Kind::Parts, {{10, 19}}},
        {"bytes=90-200", Kind::Parts, {{90, 99}}},
        {"bytes=-10", Kind::Parts, {{90, 99}}},
        {"bytes=-500", Kind::Parts, {{0, 99}}},
        {"bytes=0-0, 50-59 ,-1", Kind::Parts, {{0, 0}, {50, 59}, {99, 99}}},
        {"bytes=100-", Kind::Unsatisfiable, {}},
        {"bytes=-0", Kind::Unsatisfiable, {}},
        {"bytes=200-300, 150-", Kind::Unsatisfiable, {}},
        {"bytes=100-, 5-6", Kind::Parts, {{5, 6}}},
        // Overlapping and touching parts become one, in the body's order; parts adding up to more
        // than the body get the whole body, so a client cannot make the answer outgrow the file.
        {"bytes=0-10, 5-15", Kind::Parts, {{0, 15}}},
        {"bytes=50-59, 0-9", Kind::Parts, {{0, 9}, {50, 59}}},
        {"bytes=0-9, 10-19", Kind::Parts, {{0, 19}}},
        {"bytes=0-9, 11-19", Kind::Parts, {{0, 9}, {11, 19}}},
        {"bytes=20-29, 0-49, 90-", Kind::Parts, {{0, 49}, {90, 99}}},
        {"bytes=-10, 85-95", Kind::Parts, {{85, 99}}},
        {"bytes=0-, 0-", Kind::Whole, {}},
        {"bytes=0-50, 40-99", Kind::Whole, {}},
        {"bytes=-60, 0-50", Kind::Whole, {}},
        // Not understood: the whole body.
        {"items=0-5", Kind::Whole, {}},
        {"bytes=5-4", Kind::Whole, {}},
        {"bytes=a-b", Kind::Whole, {}},
        {"bytes=", Kind::Whole, {}},
        {"bytes=1-2-3", Kind::Whole, {}},
        {"bytes=99999999999999999999999-", Kind::Whole, {}},
    };
    for (const auto& c : cases) {
        const RangeRequest request = parse_byte_ranges(c.header, 100);
        EXPECT_EQ(request.kind, c.kind) << c.header;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> got;
        for (const auto& range : request.ranges) got.emplace_back(range.first, range.last);
        EXPECT_EQ(got, c.ranges) << c.header;
    }
}

// 32 whole-file ranges of 100 MiB once announced a 3.2 GiB answer.
TEST(ByteRanges, RepeatedWholeRangesGetTheFileOnce) {
    std::string many = "bytes=0-";
    for (int i = 1; i < 32; ++i) many += ",0-";
    EXPECT_EQ(parse_byte_ranges(many, 100ull << 20).kind, Kind::Whole);
}

TEST(ByteRanges, AnyRangeOfAnEmptyBodyIsUnsatisfiable) {
    EXPECT_EQ(parse_byte_ranges("bytes=0-", 0).kind, Kind::Unsatisfiable);
    EXPECT_EQ(parse_byte_ranges("bytes=-5", 0).kind, Kind::Unsatisfiable);
}

TEST(ByteRanges, TooManyRangesAreIgnored) {
    std::string header = "bytes=0-0";
    for (int i = 1; i < 40; ++i) header += "," + std::to_string(i) + "-" + std::to_string(i);
    EXPECT_EQ(parse_byte_ranges(header, 100).kind, Kind::Whole);
}

}  // namespace
}  // namespace tarvelo::platform
