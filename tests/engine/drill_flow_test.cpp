/*
 * Runs a real Drill against a recording host, an in-memory settings store and a scripted random
 * source, and checks what the pupil would see and what gets stored. Input goes in through the
 * host's buttons; effects come back as its event list, the questions asked, the results view, the
 * drill state and the store. The fixture leaves each test at the menu, so a test first picks a
 * lesson, then answers or aborts, and can press retry, review or menu once the results screen is
 * up. Modes, marks and the log live in the shared state and carry over from one run to the next,
 * which is what many of the tests probe.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/drill.hpp"
#include "engine/judging.hpp"
#include "engine/score.hpp"
#include "support/memory_settings_store.hpp"
#include "support/recording_host.hpp"
#include "support/sequence_random.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;
using testing::RecordingHost;
using testing::SequenceRandom;
using Events = std::vector<std::string>;

// Counts CRLF pairs, so text after the last pair adds nothing: a header followed by CRLF gives 1,
// and with five answer lines below it 6.
std::size_t line_count(const std::u16string& log)
{
    std::size_t lines = 0;
    // Searching on from two characters past the hit steps over the pair just counted; searching
    // from the same place would find it for ever.
    for (std::size_t at = log.find(u"\r\n"); at != std::u16string::npos; at = log.find(u"\r\n", at + 2)) {
        ++lines;
    }
    return lines;
}

class DrillFlow : public ::testing::Test {
protected:
    // start_up shows the splash and opens the menu; dropping those events lets a test compare the
    // event list with its own steps.
    DrillFlow() : drill(host, store, random)
    {
        host.attach(drill);
        drill.start_up();
        host.events.clear();
    }

    DrillState& s() { return drill.state(); }

    // What the menu does on "選択": set the lesson, close itself, start the drill.
    void choose_lesson(std::int16_t lesson, std::int16_t direction = 0, bool check_each = false)
    {
        // Direction 0 prompts with the Japanese meaning and expects English (je), 1 the reverse
        // (ej). All three values are set before start_drill, because the first question it opens
        // already depends on them.
        s().direction = direction;
        // Flags in the state are -1 for true and 0 for false, and the tests compare with -1
        // exactly, so a plain bool stored as 1 would not match.
        s().check_each = check_each ? -1 : 0;
        s().lesson_no = lesson;
        host.close_screen(ScreenKind::Menu2);
        drill.start_drill();
    }

    // Answers one question per character: 'R' right, 'W' wrong, '-' the empty button.
    void play(const std::string& pattern)
    {
        for (char c : pattern) {
            // A failed ASSERT returns from play, not from the calling test, which then goes on to
            // its own checks. A pattern longer than the run has questions ends here, since the
            // results screen has replaced Form1.
            ASSERT_TRUE(host.is_open(ScreenKind::Form1)) << "no question screen for '" << c << "'";
            if (c == '-') {
                host.choose(choice_button_count);
                if (host.is_open(ScreenKind::Form3)) {
                    host.next();
                }
            } else {
                // Unlike answer, which stops at Form3 when answers are checked one by one, this
                // goes on to the next screen, so one character stands for one question in both
                // settings.
                host.answer_through(c == 'R');
            }
        }
    }

    std::u16string record(std::u16string_view suffix, std::u16string_view key)
    {
        // Reads back one record, for example section rec_je and key pr08 for lesson 8. A record
        // never written comes back empty, which the tests use to show that nothing was stored.
        return store.get_setting(u"kavora_vexotazu", u"rec_" + std::u16string(suffix), key);
    }

    // These three are declared before the drill because members are built in declaration order and
    // destroyed in reverse: the drill gets them in its constructor and goes first at the end.
    RecordingHost host;
    MemorySettingsStore store;
    SequenceRandom random;
    Drill drill;
};

// Builds its own objects because the fixture has already run start_up and thrown its events away.
TEST(StartUp, FillsTheCatalogueShowsTheSplashThenOpensTheMenuWithDefaults)
{
    RecordingHost host;
    MemorySettingsStore store;
    SequenceRandom random;
    Drill drill(host, store, random);
    host.attach(drill);
    std::size_t titles_during_splash = 0;
    // The hook runs while the splash is up. It shows the 16 titles are loaded by then, and it
    // spoils direction and check_each on purpose: had start_up set the defaults before the splash,
    // the 1 and -1 would survive it.
    host.during_modal = [&] {
        titles_during_splash = drill.state().catalogue.lesson_titles.size();
        drill.state().direction = 1;  // whatever happens while the splash is up
        drill.state().check_each = -1;
    };
    drill.start_up();
    EXPECT_EQ(host.events, (Events{"open frmSplash modal", "close frmSplash", "open Menu2"}));
    EXPECT_EQ(titles_during_splash, 16u);
    EXPECT_EQ(drill.state().direction, 0);
    EXPECT_EQ(drill.state().check_each, 0);
    EXPECT_EQ(drill.state().catalogue.product_info.title, u"ソラミナ");
}

// Four of five right is 4 * 100 / 5 = 80, the lowest passing score, so this also pins the edge of
// the verdict.
TEST_F(DrillFlow, FirstRunAsksEveryWordInOrderAndStoresTheScore)
{
    choose_lesson(8);
    play("RRRRW");
    EXPECT_EQ(host.asked, (std::vector<int>{1, 2, 3, 4, 5}));
    // The counter stops one past the last question once the run is over.
    EXPECT_EQ(s().question_no, 6);
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    EXPECT_EQ(s().marks, u"○○○○×");
    EXPECT_EQ(s().run_complete, -1);
    ASSERT_TRUE(host.results);
    EXPECT_EQ(host.results->score, 80);
    EXPECT_EQ(host.results->score_line, u"得点：\u3000"
                                        u"80 点");
    EXPECT_EQ(host.results->verdict, u"合格です！");
    EXPECT_EQ(host.results->verdict_colour, VerdictColour::green);
    EXPECT_EQ(host.results->caption, u"成績 : ・ 8.　Let's Talk2");
    EXPECT_EQ(host.results->heading, u"教科書「Corvane」１年 上\u3000\u3000・ 8.　Let's Talk2");
    EXPECT_EQ(line_count(host.results->log_text), 6u);  // header + 5 lines
    // The 44 characters are the 42 of the header and its CRLF.
    EXPECT_EQ(host.results->log_text.substr(0, 44), results_header(0) + u"\r\n");
    // An entry is the score right-aligned in three characters and a colon, hence the leading
    // blank.
    EXPECT_EQ(record(u"je", u"pr08"), u" 80:");
}

// Three of five gives 60, below the pass mark of 80. The verdict turns red, yet the score is kept:
// storing depends on finishing the run, not on passing it.
TEST_F(DrillFlow, FailingRunIsStoredToo)
{
    choose_lesson(12);
    play("RRRWW");
    EXPECT_EQ(host.results->score, 60);
    EXPECT_EQ(host.results->verdict, u"不合格です！");
    EXPECT_EQ(host.results->verdict_colour, VerdictColour::red);
    EXPECT_EQ(record(u"je", u"pr12"), u" 60:");
}

TEST_F(DrillFlow, QuestionScreenClosesBeforeTheNextOpens)
{
    choose_lesson(8);
    // Drops the menu closing and the first question opening, so that what remains is one close and
    // open pair per answer.
    host.events.clear();
    play("RW");
    EXPECT_EQ(host.events, (Events{"close Form1", "open Form1", "close Form1", "open Form1"}));
}

// Question screens close before their successor opens, but Form3 stays up until the next screen is
// there, so its close comes last in the list. Four right and a final wrong answer give the 80 that
// is stored even though an answer screen stood between the last answer and the results.
TEST_F(DrillFlow, AnswerScreenFollowsEveryQuestionAndClosesAfterTheNextScreenOpens)
{
    choose_lesson(8, 0, true);
    play("RRRR");
    host.events.clear();
    host.answer(false);
    EXPECT_EQ(host.events, (Events{"close Form1", "open Form3"}));
    ASSERT_TRUE(host.answer_shown);
    EXPECT_EQ(host.answer_shown->verdict, u"不正解です！");
    EXPECT_EQ(host.answer_shown->verdict_colour, VerdictColour::red);
    host.next();
    EXPECT_EQ(host.events, (Events{"close Form1", "open Form3", "open frmSeiseki", "close Form3"}));
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    EXPECT_EQ(record(u"je", u"pr08"), u" 80:");
}

// The same first word in both directions: prompt and right answer change places while the reading
// stays. The abort and the return to the menu end the first run, so the second can be chosen as a
// pupil would.
TEST_F(DrillFlow, AnswerViewShowsBothSidesAndTheReading)
{
    choose_lesson(1, 0, true);
    host.answer(true);
    EXPECT_EQ(host.answer_shown->question_line, u"問題1:かばん");
    EXPECT_EQ(host.answer_shown->right_answer, u"bag");
    EXPECT_EQ(host.answer_shown->reading, u"バッグ");
    EXPECT_EQ(host.answer_shown->verdict, u"正解です！");
    EXPECT_EQ(host.answer_shown->verdict_colour, VerdictColour::green);
    host.next();
    host.abort();
    host.to_menu(true);

    choose_lesson(1, 1, true);
    host.answer(false);
    EXPECT_EQ(host.answer_shown->question_line, u"問題1:bag");
    EXPECT_EQ(host.answer_shown->right_answer, u"かばん");
    EXPECT_EQ(host.answer_shown->reading, u"バッグ");
    // Which wrong choice gets picked depends on the shuffled buttons, so the test just requires it
    // to differ from the right answer.
    EXPECT_NE(host.answer_shown->chosen_answer, u"かばん");
}

TEST_F(DrillFlow, EmptyButtonIsJudgedWrongWithAnEmptyAnswerColumn)
{
    choose_lesson(16, 0, true);  // eight words: buttons 9 and 10 are empty
    host.choose(10);
    EXPECT_EQ(s().chosen_answer, u"");
    EXPECT_EQ(s().last_mark, u"×");
    EXPECT_EQ(s().wrong_count, 1);
    EXPECT_EQ(host.answer_shown->chosen_answer, u"");
    EXPECT_EQ(host.answer_shown->verdict, u"不正解です！");
    // In a je line the chosen answer starts at 42: 5 for the number, 19 for prompt and gap, 16 for
    // the right answer and 2 for the gap. The offset works on result_log because that holds answer
    // lines without the header.
    EXPECT_EQ(s().result_log.substr(42, 16), std::u16string(16, u' '));
}

// Question 3 is on screen when the run is aborted but counts neither as right nor wrong. One of
// two gives 50, the log is the header and two lines, and run_complete stays 0, which keeps the
// score out of the store.
TEST_F(DrillFlow, AbortCountsOnlyTheAnsweredQuestionsAndStoresNothing)
{
    choose_lesson(1);
    play("RW");
    host.events.clear();
    host.abort();
    EXPECT_EQ(host.events, (Events{"close Form1", "open frmSeiseki"}));
    EXPECT_EQ(s().run_complete, 0);
    EXPECT_EQ(s().marks, u"○×");
    EXPECT_EQ(s().correct_count + s().wrong_count, 2);
    EXPECT_EQ(host.results->score, 50);
    EXPECT_EQ(host.results->verdict, u"不合格です！");
    EXPECT_EQ(line_count(host.results->log_text), 3u);
    EXPECT_EQ(store.write_count, 0);
}

// With no answers the total is zero, and the score must come out as 0 instead of dividing by it.
TEST_F(DrillFlow, AbortBeforeTheFirstAnswerScoresZero)
{
    choose_lesson(3);
    host.abort();
    EXPECT_EQ(host.results->score, 0);
    EXPECT_EQ(host.results->verdict, u"不合格です！");
    EXPECT_EQ(host.results->log_text, results_header(0) + u"\r\n");
    EXPECT_EQ(s().marks, u"");
    EXPECT_EQ(store.write_count, 0);
}

TEST_F(DrillFlow, ReviewWithNothingToAskReopensTheResultsAtOnce)
{
    choose_lesson(8);
    play("RRRRR");
    // The completed run has already written once, so the check compares with this count and not
    // with zero.
    const int writes = store.write_count;
    host.events.clear();
    host.review(false);
    // No question screen opens in between: with all marks right the review ends where it began.
    // review_asked stays 0, and the results then show the all-correct text and a score line
    // without a number.
    EXPECT_EQ(host.events, (Events{"close frmSeiseki", "open frmSeiseki"}));
    EXPECT_EQ(host.asked.size(), 5u);
    EXPECT_EQ(s().review_asked, 0);
    EXPECT_EQ(host.results->verdict, u"すべて正解しています。");
    EXPECT_EQ(host.results->verdict_colour, VerdictColour::green);
    EXPECT_EQ(host.results->score_line, u"得点：\u3000");
    EXPECT_EQ(host.results->log_text, results_header(0) + u"\r\n");
    EXPECT_EQ(store.write_count, writes);
}

// The first run leaves ×○×○×, so questions 1, 3 and 5 come up and their marks are overwritten in
// place while 2 and 4 keep theirs. The log covers just the three questions asked. The stored
// entry, 2 of 5 or 40, is read beforehand and must be unchanged.
TEST_F(DrillFlow, ReviewAsksOnlyTheWrongOnesAndNeverStores)
{
    choose_lesson(8);
    play("WRWRW");
    const std::u16string stored = record(u"je", u"pr08");
    host.asked.clear();
    host.review(false);
    play("RRR");
    EXPECT_EQ(host.asked, (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(s().review_asked, -1);
    EXPECT_EQ(s().marks, u"○○○○○");
    EXPECT_EQ(host.results->score, 100);
    EXPECT_EQ(host.results->verdict, u"合格です！");
    EXPECT_EQ(line_count(s().result_log), 3u);
    EXPECT_EQ(record(u"je", u"pr08"), stored);

    host.asked.clear();
    host.review(false);  // everything is right now: nothing to ask
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(host.results->verdict, u"すべて正解しています。");
}

// The abort leaves three marks, ○×○, for nine words. Positions 4 to 9 have no mark, and a missing
// mark counts as not yet right, so together with question 2 seven questions are asked.
TEST_F(DrillFlow, ReviewAfterAnAbortedRunAsksTheWrongOnesAndEverythingNotReached)
{
    choose_lesson(10);  // nine words
    play("RWR");
    host.abort();
    host.asked.clear();
    host.review(false);
    play("RRRRRRR");
    EXPECT_EQ(host.asked, (std::vector<int>{2, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(s().marks, u"○○○○○○○○○");
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
}

// The first run gives ○×○×○. The retry answers two questions, replacing the first two marks with
// ×○, and leaves positions 3 to 5 as they were: ×○○×○. The next review therefore asks 1 and 4.
// Clearing the marks when a retry starts would lose the older results.
TEST_F(DrillFlow, AbortedRetryKeepsTheOlderMarksForTheNextReview)
{
    choose_lesson(12);
    play("RWRWR");
    host.retry(false);
    play("WR");
    host.abort();
    EXPECT_EQ(s().marks, u"×○○×○");
    host.asked.clear();
    host.review(false);
    play("RR");
    EXPECT_EQ(host.asked, (std::vector<int>{1, 4}));
}

TEST_F(DrillFlow, CompletedRetryStoresLikeAFirstRun)
{
    choose_lesson(8, 1);
    play("WWWWW");
    host.retry(false);
    EXPECT_EQ(s().drill_mode, 2);
    // Five from the first run and one more, because retry opens its first question at once.
    EXPECT_EQ(host.asked.size(), 6u);
    play("RRRRR");
    // The newest score comes first: 100 from the retry, then 0 from the first run. The je record
    // stays empty since this drill ran the other way.
    EXPECT_EQ(record(u"ej", u"pr08"), u"100:  0:");
    EXPECT_EQ(record(u"je", u"pr08"), u"");
}

// Aborting without a single answer still leads to the results screen in each mode: 0 for a first
// run, 2 for a retry, 1 for a review. The review has questions to abort because no marks were ever
// set.
TEST_F(DrillFlow, AbortWorksFromTheFirstQuestionInEveryMode)
{
    choose_lesson(8);
    host.abort();
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    host.retry(false);
    host.abort();
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    EXPECT_EQ(s().drill_mode, 2);
    host.review(false);
    host.abort();
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    EXPECT_EQ(s().drill_mode, 1);
    EXPECT_EQ(host.results->score, 0);
    EXPECT_EQ(store.write_count, 0);
}

// An ej drill works on a list whose two sides are swapped. Retry and review go on with that list;
// swapping it once more would bring the Japanese prompts back. Lesson 1 has 14 words, so the one
// wrong answer is at index 13, the word the review asks. Choosing the lesson again with direction
// 0 must give the unswapped order.
TEST_F(DrillFlow, RetryAndReviewOfAnEjDrillKeepTheSwappedList)
{
    choose_lesson(1, 1);
    EXPECT_EQ(s().words.prompt_list[0], u"bag");
    play("RRRRRRRRRRRRRW");
    host.retry(false);
    EXPECT_EQ(s().words.prompt_list[0], u"bag");
    EXPECT_EQ(host.choices.question_text, u"bag");
    play("RRRRRRRRRRRRRW");
    host.review(false);
    EXPECT_EQ(s().words.prompt_list[13], u"tube");
    play("R");
    host.to_menu(false);
    choose_lesson(1, 0);
    EXPECT_EQ(s().words.prompt_list[0], u"かばん");
    EXPECT_EQ(s().words.answer_list[0], u"bag");
}

// The argument of retry and to_menu is the state of the check box on the results screen. It takes
// effect for the run that follows, and the next results screen shows it ticked again, so the
// setting travels both ways.
TEST_F(DrillFlow, ResultsCheckBoxSetsAnswerCheckingForTheNextRun)
{
    choose_lesson(8);
    play("RRRRR");
    EXPECT_FALSE(host.results->check_ticked);
    host.retry(true);
    EXPECT_EQ(s().check_each, -1);
    host.answer(true);
    EXPECT_TRUE(host.is_open(ScreenKind::Form3));
    host.next();
    play("RRRR");
    EXPECT_TRUE(host.results->check_ticked);
    host.retry(false);
    host.answer(true);
    EXPECT_FALSE(host.is_open(ScreenKind::Form3));
    host.abort();
    host.to_menu(true);
    EXPECT_EQ(s().check_each, -1);
    EXPECT_EQ(host.current(), ScreenKind::Menu2);
}

// Leaves from an aborted review, the case with most to clean up. A mode of 1 carried over would
// keep the next run out of the store, since reviews do not qualify, and old marks would mix with
// new ones.
TEST_F(DrillFlow, ReturnToMenuResetsModeAndLog)
{
    choose_lesson(8);
    play("RWRWR");
    host.review(false);
    play("R");
    host.abort();
    EXPECT_EQ(s().drill_mode, 1);
    host.events.clear();
    host.to_menu(false);
    EXPECT_EQ(host.events, (Events{"close frmSeiseki", "open Menu2"}));
    EXPECT_EQ(s().drill_mode, 0);
    EXPECT_EQ(s().result_log, u"");
    choose_lesson(8);
    EXPECT_EQ(s().marks, u"");
    EXPECT_EQ(s().drill_mode, 0);
}

TEST_F(DrillFlow, EjRunLogsEjLinesUnderTheEjHeader)
{
    choose_lesson(1, 1);
    play("W");
    // The text picked depends on the shuffle, so it is taken from the state and used to build the
    // expected line.
    const std::u16string chosen = s().chosen_answer;
    host.abort();
    EXPECT_EQ(host.results->log_text, results_header(1) + u"\r\n" + result_line_ej(1, u"bag", u"かばん", chosen, u"×"));
}

// Whole runs of every lesson size, both directions: every question asked once, in order.
class WholeRun : public DrillFlow, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(WholeRun, AsksEveryWordOnceAndScoresTheAnswers)
{
    const auto [lesson, direction] = GetParam();
    choose_lesson(static_cast<std::int16_t>(lesson), static_cast<std::int16_t>(direction));
    const std::int16_t n = s().words.word_count;
    std::string pattern;
    for (int i = 0; i < n; ++i) {
        // Every third answer is wrong, starting with the first, which makes (n + 2) / 3 wrong ones
        // in integer division: 2 of 5, 3 of 9 and 8 of 24. The scores are 60, 67 and 67.
        pattern += (i % 3 == 0) ? 'W' : 'R';
    }
    play(pattern);
    EXPECT_EQ(static_cast<int>(host.asked.size()), n);
    EXPECT_EQ(s().question_no, n + 1);
    EXPECT_EQ(s().wrong_count, (n + 2) / 3);
    EXPECT_EQ(s().correct_count, n - (n + 2) / 3);
    EXPECT_EQ(line_count(s().result_log), static_cast<std::size_t>(n));
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    const std::u16string suffix = direction == 0 ? u"je" : u"ej";
    // One entry is four characters long, so a size of 4 means the run was stored exactly once;
    // each case starts with an empty store.
    EXPECT_EQ(record(suffix, settings_key(static_cast<std::int16_t>(lesson))).size(), 4u);
}

// Lessons 8, 10 and 5 have 5, 9 and 24 words; with two directions that makes six cases.
INSTANTIATE_TEST_SUITE_P(LessonsOf5_9_24, WholeRun,
                         ::testing::Combine(::testing::Values(8, 10, 5), ::testing::Values(0, 1)));

TEST_F(DrillFlow, FailedWriteCostsOnlyTheNewScore)
{
    choose_lesson(8);
    play("RRRRR");
    EXPECT_EQ(host.score_saved, true);
    // From here on writes fail. The retry scores 0, the results screen still opens and the old
    // record stays whole, because the new entry is lost without touching what was there.
    store.fail_writes = true;
    host.retry(false);
    play("WWWWW");
    EXPECT_EQ(host.current(), ScreenKind::frmSeiseki);
    EXPECT_EQ(host.score_saved, false) << "the failed save must be reported";
    EXPECT_EQ(record(u"je", u"pr08"), u"100:");
    // A review stores nothing, so nothing can fail.
    host.review(false);
    // The failure report belongs to one run: a review has nothing to save, so the flag is true
    // again although writes still fail.
    play("RRRRR");
    EXPECT_EQ(host.score_saved, true);
}

// A run's record, whatever the pupil does on each results screen, holds exactly the
// scores of the runs that qualified; also when the host writes the score only after
// the screen has opened, by which time the button pressed has set up the next run,
// and when the host never asks: the pupil's next step writes it.
struct WhatFollows {
    const char* steps;  // answer patterns ("WRRRR") and results buttons, lesson 8 je
    std::u16string_view record;
};

// Gives each write moment its own ending, without which three tests would share one name. The
// return after the switch covers a value outside the enumerators.
std::string moment_name(RecordingHost::WriteMoment moment)
{
    switch (moment) {
    case RecordingHost::WriteMoment::at_opening: return "_written_at_opening";
    case RecordingHost::WriteMoment::later: return "_written_later";
    case RecordingHost::WriteMoment::never: return "_written_by_the_next_step";
    }
    return "";
}

class StoredWhateverFollows
    : public DrillFlow,
      public ::testing::WithParamInterface<std::tuple<WhatFollows, RecordingHost::WriteMoment>> {};

TEST_P(StoredWhateverFollows, OnlyQualifyingRunsReachTheRecord)
{
    const auto& [c, write] = GetParam();
    // Set before the lesson starts, so it governs the first results screen too.
    host.write = write;
    choose_lesson(8);
    std::string steps = c.steps;
    for (std::size_t at = 0; at < steps.size();) {
        // For the last word find gives npos, which min turns into the length; at then moves past
        // the end and stops the loop. In "RR abort menu" the words start at 0, 3 and 9, and the
        // final at is 14 for a length of 13.
        const std::size_t end = std::min(steps.find(' ', at), steps.size());
        const std::string step = steps.substr(at, end - at);
        at = end + 1;
        if (step == "menu") {
            host.to_menu(false);
        } else if (step == "retry") {
            host.retry(false);
        } else if (step == "review") {
            host.review(false);
        } else if (step == "abort") {
            host.abort();
        } else {
            // Whatever is not the name of a button is taken as an answer pattern.
            play(step);
        }
    }
    // With a late write the last score may still be waiting, so it is written before the record is
    // read.
    host.run_pending_write();
    EXPECT_EQ(record(u"je", u"pr08"), c.record) << c.steps;
    EXPECT_EQ(record(u"ej", u"pr08"), u"") << c.steps;
}

// Twelve step lists times three write moments make 36 cases. In "WRRRR review R retry RRRRR menu"
// the first run gives 80, the review adds nothing and the retry puts 100 in front: "100: 80:".
INSTANTIATE_TEST_SUITE_P(
    ResultsButtons, StoredWhateverFollows,
    ::testing::Combine(::testing::Values(
                           // A review with nothing left to ask, then each button.
                           WhatFollows{"WRRRR review R review menu", u" 80:"},
                           WhatFollows{"WRRRR review R review retry abort", u" 80:"},
                           WhatFollows{"WRRRR review R review review menu", u" 80:"},
                           WhatFollows{"WRRRR review R review review review retry abort menu", u" 80:"},
                           // A review that asked, then each button.
                           WhatFollows{"WRRRR review R menu", u" 80:"},
                           WhatFollows{"WRRRR review R retry RRRRR menu", u"100: 80:"},
                           WhatFollows{"WRRRR review R review retry RRRRR review menu", u"100: 80:"},
                           // Aborts store nothing, whatever follows.
                           WhatFollows{"RR abort menu", u""}, WhatFollows{"abort retry abort review RRRRR menu", u""},
                           // Runs that reach their end are stored once each, whatever follows.
                           WhatFollows{"RRRRR menu", u"100:"},
                           WhatFollows{"RRRRR retry WWWWW review RRRRR menu", u"  0:100:"},
                           WhatFollows{"WWWWW retry", u"  0:"}),
                       ::testing::Values(RecordingHost::WriteMoment::at_opening, RecordingHost::WriteMoment::later,
                                         RecordingHost::WriteMoment::never)),
    [](const auto& info) {
        // Test names may hold letters, digits and underscores, so blanks are replaced, as in
        // RR_abort_menu_written_later.
        std::string name = std::get<0>(info.param).steps;
        for (char& ch : name) {
            ch = ch == ' ' ? '_' : ch;
        }
        return name + moment_name(std::get<1>(info.param));
    });

}  // namespace
}  // namespace soramina
