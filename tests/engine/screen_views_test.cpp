/*
 * Checks the wording made for reading aloud from what the screens draw: titles, list rows,
 * answers, results and key hints. Two parameterized suites share one struct of drawn and expected
 * text and pass each pair through a single function; the remaining tests fill a view or pass plain
 * strings. Results are compared whole, so a doubled, missing or trailing space fails as surely as
 * a wrong word.
 */
#include <gtest/gtest.h>

#include "engine/screen_views.hpp"

namespace soramina {
namespace {

struct Spoken {
    std::u16string drawn;
    std::u16string said;
};

class SpokenLessonTitle : public ::testing::TestWithParam<Spoken> {};

// For "・ 3.■Lesson1" the leading dot mark, the ■ and the full stop after the number go, and what
// stood between 3 and Lesson1 becomes one plain space. An empty title stays empty.
TEST_P(SpokenLessonTitle, ReadsMarksAndLayoutAsOnePause)
{
    EXPECT_EQ(spoken_lesson_title(GetParam().drawn), GetParam().said);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, SpokenLessonTitle,
    ::testing::Values(Spoken{u"・ 3.■Lesson1", u"3 Lesson1"},                      // the built-in shape
                      Spoken{u"・ 3.　Lesson1", u"3 Lesson1"},                     // a book's shape
                      Spoken{u"■12.　Let's Read (2)", u"12 Let's Read (2)"},       // the main lessons' mark
                      Spoken{u"・10.Rhythm", u"10 Rhythm"},                        // dot with nothing after it
                      Spoken{u" ・ 1.　\t名前\u00A0 の　　本 ", u"1 名前 の 本"},  // every kind of space collapsed
                      Spoken{u"・ 1.　Mr. Brown", u"1 Mr. Brown"},                 // only the number's dot
                      Spoken{u".5 Extra", u".5 Extra"},                            // a dot first is no number's
                      Spoken{u"・ 7.", u"7"}, Spoken{u"", u""}));

class SpokenListLine : public ::testing::TestWithParam<Spoken> {};

// The arrow is replaced by 得点 and the colons of the record only separate scores: "5:100: 80:" is
// said as "5 100 80", in the order drawn. A row with only spaces after the arrow gets なし, so the
// listener hears that there is no score yet.
TEST_P(SpokenListLine, SaysTheLessonThenItsScoresNewestFirst)
{
    EXPECT_EQ(spoken_list_line(GetParam().drawn), GetParam().said);
}

// Rows as Drill::list_lines draws them: the title padded to its column, the arrow, the record.
INSTANTIATE_TEST_SUITE_P(Rows, SpokenListLine,
                         ::testing::Values(Spoken{u"・ 1.　Let's Start (1)     -> " + std::u16string(20, u' '),
                                                  u"1 Let's Start (1) 得点 なし"},
                                           Spoken{u"・ 3.　Lesson1　　　　　　　　   ->   5:100: 80:        ",
                                                  u"3 Lesson1 得点 5 100 80"},
                                           Spoken{u"■10.　Rhythm Corner2   ->  93:100: 88: 70: 61:",
                                                  u"10 Rhythm Corner2 得点 93 100 88 70 61"}));

TEST(AnswerSummary, SaysVerdictAnswerReadingAndTheChoiceOrBlank)
{
    // The reading is still empty for the first check, so its 読み part is left out altogether. The
    // same view is then reused, and clearing the chosen answer gives 空欄 instead of nothing.
    AnswerView view;
    view.verdict = u"正解です！";
    view.right_answer = u"apple";
    view.chosen_answer = u"apple";
    EXPECT_EQ(answer_summary(view), u"正解です！ 正解：apple あなたの答え：apple");
    view.verdict = u"不正解です！";
    view.right_answer = u"雨";
    view.reading = u"あめ";
    view.chosen_answer.clear();
    EXPECT_EQ(answer_summary(view), u"不正解です！ 正解：雨 読み：あめ あなたの答え：空欄");
}

TEST(ResultsSummary, SaysTheScoreWithoutLayoutSpacesAndALostSave)
{
    // Both the full-width space and the one before 点 must go. A false second argument appends the
    // lost-save text after a space.
    ResultsView view;
    view.score_line = u"得点：\u3000"
                      u"80 点";
    view.verdict = u"合格です！";
    EXPECT_EQ(results_summary(view, true), u"得点：80点 合格です！");
    EXPECT_EQ(results_summary(view, false), u"得点：80点 合格です！ " + std::u16string(score_not_saved_text));
    EXPECT_EQ(results_spoken_caption(u"・ 2.　Lesson0"), u"成績 : 2 Lesson0");
}

TEST(Hints, ChoicesTellPlaceAndKeyAndTheSpeakButtonItsKeyOrWhyNot)
{
    // The tenth choice is on key 0, not on a key 10. For speak_hint an empty text means nothing
    // prevents speech, so the key is named; any other text here is given as the reason.
    EXPECT_EQ(choice_hint(1), u"10個中1番目、数字キー1");
    EXPECT_EQ(choice_hint(10), u"10個中10番目、数字キー0");
    EXPECT_EQ(speak_hint(u""), u"英単語の発音を聞きます（S キー）");
    EXPECT_EQ(speak_hint(u"音声エンジンがありません。"), u"発音を聞けません：音声エンジンがありません。");
    EXPECT_EQ(menu_summary(u""), u"得点は新しい順");
    EXPECT_EQ(menu_summary(u"英語の本"), u"英語の本 得点は新しい順");
    EXPECT_EQ(lesson_list_name(u""), u"レッスン一覧");
    EXPECT_EQ(lesson_list_name(u"英語の本"), u"単語帳「英語の本」のレッスン一覧");
    EXPECT_EQ(splash_data_version_text(u"1.0.01"), u"Q Ver.：1.0.01");
    EXPECT_EQ(splash_summary(u"教科書「Corvane」１年 上"),
              u"教科書「Corvane」１年 上 クリックするか、何かキーを押すと始まります。");
}

}  // namespace
}  // namespace soramina
