/*
 * Drives a drill that can switch between its built-in volume and word books read from CSV text,
 * and checks the titles, lessons and score records that result. Each test offers its books before
 * start_up() and then works by volume number: 0 is the built-in volume, and the offered books
 * follow from 1. The store belongs to the fixture and outlives a Run, so what one run saves the
 * next one finds, while host, random source and drill are made afresh.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/word_book.hpp"
#include "engine/drill.hpp"
#include "engine/score.hpp"
#include "support/memory_settings_store.hpp"
#include "support/recording_host.hpp"
#include "support/sequence_random.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;
using testing::RecordingHost;
using testing::SequenceRandom;

WordBook book(std::string_view csv, std::u16string_view stem)
{
    WordBook read = read_word_book(csv, stem);
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one.
    EXPECT_TRUE(read.usable());
    return read;
}

std::vector<WordBook> two_books()
{
    // The tests rely on the order and the shapes: the first book has a header and two lessons of 2
    // and 3 words and becomes volume 1; the second is two bare columns and becomes volume 2.
    std::vector<WordBook> books;
    books.push_back(
        book("課,英語,日本語,読み\nU1,dog,犬,ドッグ\nU1,cat,猫,キャット\nU2,sun,太陽,サン\nU2,moon,月,ムーン\n"
             "U2,star,星,スター\n",
             u"夏の単語"));
    books.push_back(book("dog,いぬ\n", u"other"));
    return books;
}

// A program run: a drill over the same store each time, books offered before start-up.
class Volumes : public ::testing::Test {
protected:
    // The drill is declared last because it is built from the host and the random source, and so
    // is also destroyed before them. The host can be attached only once the drill exists.
    struct Run {
        explicit Run(MemorySettingsStore& store) : drill(host, store, random) { host.attach(drill); }
        RecordingHost host;
        SequenceRandom random;
        Drill drill;
    };

    // Chooses the lesson as the menu does and answers every question right.
    static void drill_lesson(Run& run, std::int16_t lesson, std::int16_t direction)
    {
        run.drill.state().lesson_no = lesson;
        run.drill.state().direction = direction;
        run.host.close_screen(ScreenKind::Menu2);
        run.drill.start_drill();
        // Form1 closing after the last question ends the loop, so a lesson of any length works. If
        // Form1 did not open, nothing is answered, which is why callers assert host.results.
        while (run.host.is_open(ScreenKind::Form1)) {
            run.host.answer_through(true);
        }
    }

    MemorySettingsStore store;
};

TEST_F(Volumes, WithNoBookTheStoreIsNotTouchedAndTheBuiltInVolumeIsDrilled)
{
    Run run(store);
    run.drill.offer_books({});
    run.drill.start_up();
    EXPECT_EQ(run.drill.volume_count(), 1u);
    EXPECT_EQ(run.drill.state().catalogue.lesson_count, 16);
    EXPECT_EQ(store.write_count, 0);
    EXPECT_TRUE(store.values.empty());
}

TEST_F(Volumes, AChosenBookIsDrilledAndKeepsItsScoresApart)
{
    const std::vector<WordBook> books = two_books();
    const std::u16string book_app = settings_application(books[0].catalogue.product_info);
    EXPECT_EQ(book_app, u"kavora_vexo" + word_book_edition_code(u"夏の単語"));
    // Seeded with a value that an all-right drill does not write (it writes "100:"), so the later
    // checks can tell whether this record was touched.
    store.values[MemorySettingsStore::address(u"kavora_vexotazu", u"rec_je", u"pr02")] = u" 50:";

    Run run(store);
    run.drill.offer_books(books);
    run.drill.start_up();
    EXPECT_EQ(run.drill.chosen_volume(), 0u);
    EXPECT_EQ(run.drill.volume_titles(),
              (std::vector<std::u16string>{u"教科書「Corvane」１年 上", u"夏の単語", u"other"}));
    ASSERT_TRUE(run.drill.choose_volume(1));
    // A reference to the live state: after the switch back to volume 0 the same s shows the
    // built-in catalogue.
    const DrillState& s = run.drill.state();
    EXPECT_EQ(s.catalogue.product_info.subtitle, u"夏の単語");
    EXPECT_EQ(s.catalogue.lesson_titles, (std::vector<std::u16string>{u"・ 1.　U1", u"・ 2.　U2"}));
    EXPECT_EQ(run.drill.list_lines(run.drill.read_score_history(0)).size(), 2u);

    drill_lesson(run, 2, 1);
    EXPECT_EQ(s.words.word_count, 3);
    EXPECT_EQ(s.words.prompt_list[0], u"sun");  // ej: the English word is asked
    ASSERT_TRUE(run.host.results);
    EXPECT_EQ(run.host.results->heading, u"夏の単語\u3000\u3000・ 2.　U2");
    // Direction 1 selects rec_ej and lesson 2 selects pr02; three right answers out of three give
    // 100.
    EXPECT_EQ(store.get_setting(book_app, u"rec_ej", u"pr02"), u"100:");
    // The built-in volume's records and the other book's stay as they were.
    EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr02"), u" 50:");
    EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_ej", u"pr02"), u"");
    EXPECT_EQ(store.get_setting(settings_application(books[1].catalogue.product_info), u"rec_ej", u"pr02"), u"");

    // Back to the built-in volume: its own lessons and records.
    run.host.to_menu(false);
    ASSERT_TRUE(run.drill.choose_volume(0));
    EXPECT_EQ(s.catalogue.lesson_count, 16);
    EXPECT_EQ(s.catalogue.product_info.subtitle, u"教科書「Corvane」１年 上");
    // The history counts from 0, so lesson 2 is at index 1; direction 0 reads rec_je, where the
    // seeded value lies.
    EXPECT_EQ(run.drill.read_score_history(0)[1], u" 50:");
    drill_lesson(run, 8, 0);
    EXPECT_EQ(s.words.answer_list[0], u"pretty");
}

TEST_F(Volumes, AScoreWrittenLaterGoesToTheVolumeItWasEarnedIn)
{
    const std::vector<WordBook> books = two_books();
    Run run(store);
    // Holds the score back until run_pending_write(), which leaves room to change the volume
    // between earning and saving.
    run.host.write = testing::RecordingHost::WriteMoment::later;
    run.drill.offer_books(books);
    run.drill.start_up();
    ASSERT_TRUE(run.drill.choose_volume(1));
    drill_lesson(run, 1, 0);
    ASSERT_TRUE(run.host.results);
    // Whatever changes the volume before the write, the score is the book's.
    ASSERT_TRUE(run.drill.choose_volume(0));
    // Volume 0 is in use by now. If the settings name were looked up at this moment, the score
    // would land under the built-in volume, which the last check rules out.
    run.host.run_pending_write();
    EXPECT_EQ(store.get_setting(settings_application(books[0].catalogue.product_info), u"rec_je", u"pr01"), u"100:");
    EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01"), u"");
}

TEST_F(Volumes, TheChoiceIsRememberedByTitleAcrossRunsAndCorrections)
{
    {
        // The blocks end one Run before the next begins, as separate program starts would, with
        // only the store carried over. The later blocks depend on volume 2, "other", being saved
        // here.
        Run run(store);
        run.drill.offer_books(two_books());
        run.drill.start_up();
        ASSERT_TRUE(run.drill.choose_volume(2));
    }
    {
        // The teacher corrected the words; the title, and so the choice, stays.
        std::vector<WordBook> corrected = two_books();
        corrected[1] = book("dog,犬\ncat,猫\n", u"other");
        Run run(store);
        run.drill.offer_books(std::move(corrected));
        std::u16string subtitle_on_splash;
        // start_up() returns only after the splash has closed, so the subtitle on show has to be
        // caught from this callback, set beforehand.
        run.host.during_modal = [&] { subtitle_on_splash = run.drill.state().catalogue.product_info.subtitle; };
        run.drill.start_up();
        EXPECT_EQ(run.drill.chosen_volume(), 2u);
        EXPECT_EQ(subtitle_on_splash, u"other");
        EXPECT_EQ(run.drill.state().catalogue.lesson_count, 1);
    }
    {
        // A book no longer installed: the built-in volume.
        Run run(store);
        // Only the first book is offered. The remembered title matches nothing, and the choice
        // falls back to 0 rather than to whichever book is left.
        run.drill.offer_books({two_books()[0]});
        run.drill.start_up();
        EXPECT_EQ(run.drill.chosen_volume(), 0u);
        EXPECT_EQ(run.drill.state().catalogue.lesson_count, 16);
    }
    {
        // A book the pupil opened is drilled whatever was chosen before.
        Run run(store);
        // The second argument counts the offered books from 0, while chosen_volume() counts the
        // built-in volume first, so 0 here becomes 1 below.
        run.drill.offer_books(two_books(), 0);
        run.drill.start_up();
        EXPECT_EQ(run.drill.chosen_volume(), 1u);
    }
}

TEST_F(Volumes, AFailedSaveOfTheChoiceIsToldAndTheChoiceStillMade)
{
    Run run(store);
    run.drill.offer_books(two_books());
    run.drill.start_up();
    // Set after start_up(), so that the save of the choice is what fails.
    store.fail_writes = true;
    // False speaks of the save alone: the caller must not take it to mean that the volume is
    // unchanged.
    EXPECT_FALSE(run.drill.choose_volume(1));
    EXPECT_EQ(run.drill.chosen_volume(), 1u);
    EXPECT_EQ(run.drill.state().catalogue.product_info.subtitle, u"夏の単語");
}

}  // namespace
}  // namespace soramina
