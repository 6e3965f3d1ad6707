/*
 * Checks four helpers for UTF-16 text: conversion to full width, length in cp932 bytes, the prefix
 * that fits a byte limit, and padding to a fixed width. The two cp932 helpers count bytes of
 * another encoding, so their numbers differ from the string's own size. The padding cases count
 * characters.
 */
#include <gtest/gtest.h>

#include "engine/text.hpp"

namespace soramina {
namespace {

struct FullWidthCase {
    std::u16string input;
    std::u16string expected;
};

class ToFullWidth : public ::testing::TestWithParam<FullWidthCase> {};

TEST_P(ToFullWidth, ConvertsHalfWidthAndKeepsTheRest)
{
    EXPECT_EQ(to_full_width(GetParam().input), GetParam().expected);
}

// A half-width kana and its voiced mark are two characters that become one where a combined form
// exists, so the result can be shorter than the input. U+007F lies just past the converted range
// and stays.
INSTANTIATE_TEST_SUITE_P(Cases, ToFullWidth,
                         ::testing::Values(FullWidthCase{u"", u""}, FullWidthCase{u"1", u"１"},
                                           FullWidthCase{u"!~", u"！～"},  // both ends of the ASCII range
                                           FullWidthCase{u"です(主語が I のとき)", u"です（主語が　Ｉ　のとき）"},
                                           FullWidthCase{u"何ですって?", u"何ですって？"},
                                           FullWidthCase{u"かばん、箱～", u"かばん、箱～"},  // already full width
                                           FullWidthCase{u"ｶﾊﾞﾝ", u"カバン"},                // voiced mark folded in
                                           FullWidthCase{u"ﾊﾟﾝ", u"パン"}, FullWidthCase{u"ｳﾞｧ", u"ヴァ"},
                                           FullWidthCase{u"ｱﾞ", u"ア゛"},  // no combined form: mark kept apart
                                           FullWidthCase{u"ｯﾞ", u"ッ゛"}, FullWidthCase{u"｡｢｣､･ｰ", u"。「」、・ー"},
                                           FullWidthCase{u"\u007F\u00D7", u"\u007F\u00D7"}));

TEST(Cp932Width, CountsAsciiAndHalfWidthKatakanaAsOneByte)
{
    EXPECT_EQ(cp932_byte_length(u""), 0u);
    EXPECT_EQ(cp932_byte_length(u"abc "), 4u);
    EXPECT_EQ(cp932_byte_length(u"ｱｲｳ"), 3u);
    // The title's prefix takes 2+1+2+2 bytes and the remaining 15 ASCII characters one each, which
    // makes 22.
    EXPECT_EQ(cp932_byte_length(u"・ 1.　Let's Start (1)"), 22u);
    EXPECT_EQ(cp932_byte_length(u"・ 3.■Lesson1"), 14u);
    // ä has no cp932 code, yet it counts as two bytes like the others.
    EXPECT_EQ(cp932_byte_length(u"ä×○"), 6u);
}

TEST(Cp932Prefix, KeepsTheLongestPrefixWithinTheLimit)
{
    EXPECT_EQ(cp932_prefix(u"abcdef", 4), u"abcd");
    EXPECT_EQ(cp932_prefix(u"ab漢字", 5), u"ab漢");  // a two-byte character never straddles the limit
    EXPECT_EQ(cp932_prefix(u"ab漢字", 6), u"ab漢字");
    EXPECT_EQ(cp932_prefix(u"漢", 1), u"");
}

TEST(PadAndCut, FillsThenCutsToWidth)
{
    // Three characters and 21 spaces make 24; the cut to 16 leaves 13 of the spaces.
    EXPECT_EQ(pad_and_cut(u"bag", u' ', 21, 16), u"bag             ");
    EXPECT_EQ(pad_and_cut(u"abcdefghijklmnopq", u' ', 21, 16), u"abcdefghijklmnop");
    // Fewer fill characters than the width: the result stays short.
    EXPECT_EQ(pad_and_cut(u"", u'x', 3, 16), u"xxx");
}

}  // namespace
}  // namespace soramina
