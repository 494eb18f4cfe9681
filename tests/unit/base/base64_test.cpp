/*
 * Checks that bytes survive encoding and decoding for each remainder of their length by three, and
 * that inexact text is refused.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>

namespace tarvelo {
namespace {

TEST(Base64, RoundTripsEveryLengthModuloThree) {
    for (const std::string& bytes :
         {std::string(), std::string("a"), std::string("ab"), std::string("abc"), std::string("\0\xff\x10\x80", 4)}) {
        auto decoded = base64_decode(base64_encode(bytes));
        ASSERT_TRUE(decoded) << decoded.error();
        EXPECT_EQ(*decoded, bytes);
    }
    EXPECT_EQ(base64_encode("Tarvelo"), "VGFydmVsbw==");
}

TEST(Base64, DecodingIsStrict) {
    // "VGFydmVsbx==" differs from the valid text only in the bits that its last symbol leaves
    // unused.
    for (std::string_view text : {"VGFydmVsbw", "VGFydmVsbw=", "VGFydmVsbx==", "VGFy\ndmVs", "VGFy dmVs", "VG=ydmVs",
                                  "====", "VGFy-mVs", "VGFy_mVs"}) {
        EXPECT_FALSE(base64_decode(text)) << text;
    }
}

}  // namespace
}  // namespace tarvelo
