/*
 * Puts a ready-made book of two lessons into a drill that has already started on its built-in
 * volume, and checks that catalogue, questions and headings come from the book until
 * use_builtin_volume() is called. The fixture does the installing before each test;
 * choose_lesson() then plays the menu's part and brings up the first question. One drill serves
 * the whole test, so a second lesson starts from the state the first one left.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/drill.hpp"
#include "support/memory_settings_store.hpp"
#include "support/recording_host.hpp"
#include "support/sequence_random.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;
using testing::RecordingHost;
using testing::SequenceRandom;

WordList lesson(std::vector<std::u16string> meanings, std::vector<std::u16string> english)
{
    WordList words;
    // Counted before the move, which leaves meanings with no size to rely on. The readings below
    // are sized from the list moved into, so that the lists stay parallel, with an empty reading
    // for each word.
    words.word_count = static_cast<std::int16_t>(meanings.size());
    words.prompt_list = std::move(meanings);
    words.answer_list = std::move(english);
    words.reading_list.assign(words.prompt_list.size(), u"");
    return words;
}

// A teacher's book of two lessons, as the content's reader gives it.
class DrillBook : public ::testing::Test {
protected:
    DrillBook() : drill(host, store, random)
    {
        host.attach(drill);
        // Started before the book is given, so the book has to replace a volume already loaded.
        drill.start_up();
        LessonCatalogue catalogue;
        init_product_info(catalogue);
        catalogue.product_info.subtitle = u"3年 Unit 3";
        // Count, titles and word lists go together by position: lesson 2 takes the second title
        // and the second list.
        catalogue.lesson_count = 2;
        catalogue.lesson_titles = {u"・ 1.　Part 1", u"・ 2.　Part 2"};
        drill.use_book(catalogue, {lesson({u"りんご", u"もも"}, {u"apple", u"peach"}),
                                   lesson({u"駅", u"公園", u"学校"}, {u"station", u"park", u"school"})});
    }

    void choose_lesson(std::int16_t lesson_no, std::int16_t direction)
    {
        drill.state().lesson_no = lesson_no;
        drill.state().direction = direction;
        host.close_screen(ScreenKind::Menu2);
        drill.start_drill();
    }

    RecordingHost host;
    MemorySettingsStore store;
    SequenceRandom random;
    // Declared last: it is built from the three members above and must be destroyed before them.
    Drill drill;
};

TEST_F(DrillBook, ItsLessonsAreDrilledInPlaceOfTheVolumesInEitherDirection)
{
    EXPECT_TRUE(drill.book_in_use());
    EXPECT_EQ(drill.state().catalogue.lesson_count, 2);
    EXPECT_EQ(drill.list_lines(drill.read_score_history(0)).size(), 2u);
    for (std::int16_t direction : {0, 1}) {
        choose_lesson(2, direction);
        ASSERT_TRUE(host.is_open(ScreenKind::Form1));
        EXPECT_EQ(host.choices.question_text, direction == 0 ? u"駅" : u"station");
        // Lesson 2 has three words, so the third right answer ends the drill and brings the
        // results.
        for (int n = 0; n < 3; ++n) {
            host.answer_through(true);
        }
        ASSERT_TRUE(host.results);
        EXPECT_EQ(host.results->score, 100);
        EXPECT_EQ(host.results->heading, u"3年 Unit 3\u3000\u3000・ 2.　Part 2");
        // Back to the menu, since the next pass begins by closing Menu2.
        host.to_menu(false);
    }
}

TEST_F(DrillBook, StartingUpKeepsTheBookAndTheVolumeComesBackWhole)
{
    // The second start-up for this drill, this time with a book in use: it must not load the
    // built-in catalogue over it.
    drill.start_up();
    EXPECT_EQ(drill.state().catalogue.product_info.subtitle, u"3年 Unit 3");
    drill.use_builtin_volume();
    EXPECT_FALSE(drill.book_in_use());
    EXPECT_EQ(drill.state().catalogue.lesson_count, 16);
    EXPECT_EQ(drill.state().catalogue.product_info.subtitle, u"教科書「Corvane」１年 上");
    // Lesson 8 does not exist in the two-lesson book, so the question and the count of 5 can only
    // come from the built-in volume. Direction 1 asks the English word.
    choose_lesson(8, 1);
    EXPECT_EQ(host.choices.question_text, u"pretty");
    EXPECT_EQ(drill.state().words.word_count, 5);
}

TEST_F(DrillBook, ABookWithNoLessonsLeavesWhatIsInUse)
{
    // An empty book is ignored rather than installed. Drilling lesson 1 afterwards shows that the
    // word lists were kept along with the catalogue.
    drill.use_book(LessonCatalogue{}, {});
    EXPECT_EQ(drill.state().catalogue.lesson_count, 2);
    choose_lesson(1, 0);
    EXPECT_EQ(host.choices.question_text, u"りんご");
}

}  // namespace
}  // namespace soramina
