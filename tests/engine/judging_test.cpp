/*
 * Calls the text functions behind the drill directly with literal input: judging a chosen answer,
 * laying out log lines and the header above them, and editing the string that holds one mark per
 * question. Log lines mix one-byte and two-byte characters, so the tests check character offsets
 * as well as the length in CP932, which decides whether columns line up. The last layout test runs
 * the real word lists through both directions, so a new word that breaks a column shows up there.
 */
#include <gtest/gtest.h>

#include "content/word_list.hpp"
#include "engine/judging.hpp"
#include "engine/text.hpp"

namespace soramina {
namespace {

std::u16string repeat(char16_t c, std::size_t n)
{
    return std::u16string(n, c);
}
// Takes two bytes in CP932 where an ASCII space takes one, so which of the two fills a field
// decides the byte length of the line.
const char16_t ideo = u'\u3000';

// The trimming applies to the chosen text alone. A choice of blanks trims down to nothing and is
// wrong like an empty one, and letter case counts.
TEST(IsRightAnswer, TrimsOnlyAsciiSpacesAndComparesExactly)
{
    struct Case {
        std::u16string chosen;
        std::u16string right;
        bool expected;
    };
    const Case cases[] = {
        {u"bag", u"bag", true},       {u"  bag ", u"bag", true},
        {u"Bag", u"bag", false},      {u"\u3000bag", u"bag", false},  // U+3000 is not trimmed
        {u"", u"bag", false},         {u"   ", u"bag", false},
        {u"bag", u" bag", false},  // the stored answer is not trimmed
        {u"かばん", u"かばん", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_right_answer(c.chosen, c.right), c.expected);
    }
}

// The 16 ideographic spaces after the prompt are 13 that fill its field of 16 and a gap of 3.
// English fields are filled with ASCII spaces instead, also to 16.
TEST(ResultLine, JeRightAnswerLayout)
{
    const std::u16string expected = u" 1: \u3000かばん" + repeat(ideo, 16) + u"bag" + repeat(u' ', 13) +
                                    repeat(ideo, 2) + u"bag" + repeat(u' ', 13) + u"○\r\n";
    EXPECT_EQ(result_line_je(1, u"かばん", u"bag", u"bag", u"○"), expected);
}

// Here the English prompt is padded with 13 ASCII spaces, then comes the gap of 3. The Japanese
// fields are 12 wide in this direction, so 3 characters need 9 to fill and 1 needs 11; the 2 in
// between are the gap.
TEST(ResultLine, EjWrongAnswerLayout)
{
    const std::u16string expected = u" 1: \u3000bag" + repeat(u' ', 13) + repeat(ideo, 3) + u"かばん" +
                                    repeat(ideo, 9) + repeat(ideo, 2) + u"箱" + repeat(ideo, 11) + u"×\r\n";
    EXPECT_EQ(result_line_ej(1, u"bag", u"かばん", u"箱", u"×"), expected);
}

// The number is right-aligned in two places, which keeps the prompt at offset 5 for questions 1 to
// 99.
TEST(ResultLine, TwoDigitQuestionNumbersHaveNoLeadingSpace)
{
    EXPECT_EQ(result_line_je(12, u"a", u"b", u"b", u"○").substr(0, 5), u"12: \u3000");
    EXPECT_EQ(result_line_ej(9, u"a", u"b", u"b", u"○").substr(0, 5), u" 9: \u3000");
}

TEST(ResultLine, JapaneseFieldsAreConvertedFilledAndCut)
{
    // Meaning with ASCII spaces and parentheses: 13 characters in full width, 3 U+3000 to fill 16.
    const std::u16string am = result_line_je(1, u"です(主語が I のとき)", u"am", u"am", u"○");
    EXPECT_EQ(am.substr(5, 16), u"です（主語が　Ｉ　のとき）" + repeat(ideo, 3));

    // Exactly 16 characters fill the je prompt field; the ej answer field cuts after 12.
    const std::u16string an = u"ひとつの(次の語頭が母音のとき)";
    // The prompt has exactly 16 characters, so the three spaces that follow are all gap and no
    // fill. In the ej line its field starts at 24 (5 + 16 + 3) and keeps the first 12, dropping
    // the closing four.
    EXPECT_EQ(result_line_je(1, an, u"an", u"an", u"○").substr(5, 19), to_full_width(an) + repeat(ideo, 3));
    EXPECT_EQ(result_line_ej(1, u"an", an, an, u"○").substr(24, 12), to_full_width(an).substr(0, 12));

    // Digits become full width: "1" is U+FF11 then 11 U+3000.
    EXPECT_EQ(result_line_ej(1, u"one", u"1", u"1", u"○").substr(24, 12), u"１" + repeat(ideo, 11));
}

// The column keeps its width but not its filler: ASCII spaces where the answer is English, U+3000
// where it is Japanese. The offsets are 42 for je and 38 for ej (24 + 12 + 2).
TEST(ResultLine, EmptyChosenAnswerLeavesAnEmptyColumn)
{
    const std::u16string je = result_line_je(3, u"人形", u"doll", u"", u"×");
    EXPECT_EQ(je.substr(42, 16), repeat(u' ', 16));
    const std::u16string ej = result_line_ej(3, u"doll", u"人形", u"", u"×");
    EXPECT_EQ(ej.substr(38, 12), repeat(ideo, 12));
}

TEST(ResultLine, EveryBuiltInWordGivesAn84ByteLineInBothDirections)
{
    for (int lesson = 1; lesson <= builtin_lesson_count; ++lesson) {
        WordList words;
        load_word_list(words, static_cast<std::int16_t>(lesson));
        for (std::int16_t q = 1; q <= words.word_count; ++q) {
            const std::u16string& meaning = words.prompt_list[static_cast<std::size_t>(q - 1)];
            const std::u16string& english = words.answer_list[static_cast<std::size_t>(q - 1)];
            // The list is loaded with Japanese prompts, and the ej line is made by swapping the
            // arguments. In bytes je is 6 + 38 + 16 + 4 + 16 + 2 + 2 and ej is 6 + 16 + 6 + 24 + 4
            // + 24 + 2 + 2, both 84, though they have 61 and 53 characters.
            const std::u16string je = result_line_je(q, meaning, english, english, u"○");
            const std::u16string ej = result_line_ej(q, english, meaning, meaning, u"×");
            EXPECT_EQ(je.size(), 61u) << "lesson " << lesson << " question " << q;
            EXPECT_EQ(ej.size(), 53u) << "lesson " << lesson << " question " << q;
            EXPECT_EQ(cp932_byte_length(je), 84u) << "lesson " << lesson << " question " << q;
            EXPECT_EQ(cp932_byte_length(ej), 84u) << "lesson " << lesson << " question " << q;
        }
    }
}

// A question number one past the end appends; a number within the string replaces that mark and
// leaves its neighbours. An aborted retry depends on this to keep older marks.
TEST(WithMark, AppendsOrReplacesOnePosition)
{
    struct Case {
        std::u16string marks;
        std::int16_t question_no;
        std::u16string mark;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"", 1, u"○", u"○"},      {u"○×", 3, u"○", u"○×○"},  {u"○×○", 2, u"○", u"○○○"},
        {u"○×○", 1, u"×", u"××○"}, {u"○×○", 3, u"×", u"○××"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(with_mark(c.marks, c.question_no, c.mark), c.expected);
    }
}

// Positions count from 1. Past the end the result is empty, neither right nor wrong, which sets a
// question not reached apart from one answered.
TEST(MarkAt, ReadsOnePositionOrNothing)
{
    EXPECT_EQ(mark_at(u"○×", 1), u"○");
    EXPECT_EQ(mark_at(u"○×", 2), u"×");
    EXPECT_EQ(mark_at(u"○×", 3), u"");
    EXPECT_EQ(mark_at(u"", 1), u"");
}

// The number is not padded here, unlike in the log lines.
TEST(QuestionLine, NumberColonPrompt)
{
    EXPECT_EQ(question_line(1, u"かばん"), u"問題1:かばん");
    EXPECT_EQ(question_line(12, u"P"), u"問題12:P");
}

// Of the 42 characters 41 take two bytes and the blank before the last two takes one: 41 * 2 + 1 =
// 83. Both directions differ just in where the columns sit.
TEST(ResultsHeader, BothDirectionsAre42CharactersAnd83Bytes)
{
    const std::u16string je = results_header(0);
    const std::u16string ej = results_header(1);
    EXPECT_EQ(je, repeat(ideo, 2) + u"問" + repeat(ideo, 3) + u"題" + repeat(ideo, 14) + u"正" + repeat(ideo, 4) +
                      u"解" + repeat(ideo, 4) + u"あなたの答え" + repeat(ideo, 2) + u" 正誤");
    EXPECT_EQ(ej, repeat(ideo, 2) + u"問" + repeat(ideo, 3) + u"題" + repeat(ideo, 6) + u"正" + repeat(ideo, 4) +
                      u"解" + repeat(ideo, 8) + u"あなたの答え" + repeat(ideo, 6) + u" 正誤");
    for (const auto& header : {je, ej}) {
        EXPECT_EQ(header.size(), 42u);
        EXPECT_EQ(cp932_byte_length(header), 83u);
    }
}

}  // namespace
}  // namespace soramina
