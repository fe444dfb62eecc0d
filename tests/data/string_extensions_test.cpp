/*
 * Pins down the text helpers of StringExtensions: comparing and spotting versions, detecting
 * pictographs, parsing colors and integers, and compressing to text. The tests share no state, so
 * their order does not matter. Malformed input has two outcomes: version comparison, integer
 * parsing and decompression throw DataError, while the color parser and the two yes/no checks
 * still return an ordinary value.
 */
#include "data/string_extensions.h"

#include <gtest/gtest.h>

#include "data/data_error.h"

using zelvint::DataError;
using zelvint::StringExtensions;

namespace {

// The result is the difference at the first unequal component, not just a sign: 1.2.3 against
// 1.2.5 gives 3 - 5 = -2. When the shared components are equal, the shorter version ranks higher,
// so 1.2 against 1.2.0 gives 1.
TEST(StringExtensions, CompareVersion) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {
        {"1.2.3", "1.2.3", 0}, {"1.10.0", "1.9.0", 1}, {"1.2.3", "1.2.5", -2}, {"1.2", "1.2.0", 1},
        {"1.2.0", "1.2", -1},  {"2", "10", -8},        {"1.02.3", "1.2.3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(StringExtensions::CompareVersion(c.a, c.b), c.expected) << c.a << " " << c.b;
    EXPECT_THROW(StringExtensions::CompareVersion("1.x.0", "1.2.0"), DataError);
    EXPECT_THROW(StringExtensions::CompareVersion("1..0", "1.2.0"), DataError);
}

TEST(StringExtensions, IsVersionFindsThePatternAnywhere) {
    EXPECT_TRUE(StringExtensions::IsVersion("ver 1.2.3b"));
    EXPECT_TRUE(StringExtensions::IsVersion("10.20.30"));
    EXPECT_TRUE(StringExtensions::IsVersion("x1.2.1.2.3"));
    EXPECT_FALSE(StringExtensions::IsVersion("1.2"));
    EXPECT_FALSE(StringExtensions::IsVersion("1..2.3"));
    EXPECT_FALSE(StringExtensions::IsVersion(""));
}

TEST(StringExtensions, CheckPictograph) {
    EXPECT_FALSE(StringExtensions::CheckPictograph("しいたけを焼く、カタカナ、漢字"));
    EXPECT_FALSE(StringExtensions::CheckPictograph("plain ascii 123"));
    EXPECT_TRUE(StringExtensions::CheckPictograph("きのこ🍄"));
    // Bytes that are not valid UTF-8 count as a pictograph, so a caller that rejects on true also
    // rejects broken text.
    EXPECT_TRUE(StringExtensions::CheckPictograph("\xff\xfe broken utf-8"));
}

TEST(StringExtensions, ToColorAndToInt) {
    EXPECT_EQ(StringExtensions::ToColor("#FF0000"), engine::Color(1, 0, 0, 1));
    EXPECT_EQ(StringExtensions::ToColor("#00ff0080"), engine::Color(0, 1, 0, 128 / 255.0f));
    EXPECT_EQ(StringExtensions::ToColor("#fff"), engine::Color(1, 1, 1, 1));
    EXPECT_EQ(StringExtensions::ToColor("navy"), engine::Color(0, 0, 128 / 255.0f, 1));
    // Five digits fit no accepted length, so the magenta fallback comes back, as for an unknown
    // name.
    EXPECT_EQ(StringExtensions::ToColor("#12345"), engine::Color(1, 0, 1, 1));
    EXPECT_EQ(StringExtensions::ToColor("oops"), engine::Color(1, 0, 1, 1));

    EXPECT_EQ(StringExtensions::ToInt("42"), 42);
    EXPECT_EQ(StringExtensions::ToInt(" -7 "), -7);
    EXPECT_EQ(StringExtensions::ToInt("+2147483647"), 2147483647);
    for (const char* bad : {"", "4x", "2147483648", "1.5", "--1"})
        EXPECT_THROW(StringExtensions::ToInt(bad), DataError) << bad;
}

TEST(StringExtensions, CompressionIsRawDeflateInBrokenBase64) {
    std::string text;
    for (int i = 0; i < 400; ++i) text += "きのこ " + std::to_string(i * 7919 % 1000) + " ";
    std::string packed = StringExtensions::Compression(text);
    EXPECT_LT(packed.size(), text.size());
    // Lines of 76 characters joined by CR LF, no break at the end.
    size_t firstBreak = packed.find("\r\n");
    ASSERT_NE(firstBreak, std::string::npos);
    EXPECT_EQ(firstBreak, 76u);
    EXPECT_NE(packed.substr(packed.size() - 2), "\r\n");
    EXPECT_EQ(StringExtensions::DeCompression(packed), text);
    EXPECT_EQ(StringExtensions::DeCompression(StringExtensions::Compression("")), "");
    // Raw deflate of "a" (a fixed-Huffman block), written by any deflater.
    EXPECT_EQ(StringExtensions::DeCompression("SwQA"), "a");
    EXPECT_THROW(StringExtensions::DeCompression("not base64!"), DataError);
    // The block for "a" takes 18 bits: 3 of header, 8 for the letter, 7 for the end mark. SwQ=
    // decodes to only 16 bits, so the end mark is incomplete.
    EXPECT_THROW(StringExtensions::DeCompression("SwQ="), DataError);  // cut short
}

}  // namespace
