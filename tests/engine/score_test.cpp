/*
 * Follows a score from the counts of right and wrong answers to the line that lists it.
 * compute_score makes the number, score_qualifies decides whether a run may be stored, save_score
 * puts it in front of the record for its lesson and direction, and read_score_history and
 * format_list_line bring the records back for display. The store is in memory, so a test can also
 * plant a record the program would not write and see how the code copes.
 */
#include <gtest/gtest.h>

#include "engine/score.hpp"
#include "engine/text.hpp"
#include "support/memory_settings_store.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;

// Halves go to the even neighbour: 5 of 8 is 62.5 and gives 62, while 7 of 8 is 87.5 and gives 88.
// Integer division would turn 2 of 3 into 66 instead of 67. No answers at all give 0 rather than a
// division by zero.
TEST(ComputeScore, RoundsHalvesToEvenAndNeverDividesAsIntegers)
{
    struct Case {
        std::int16_t correct, wrong, expected;
    };
    const Case cases[] = {
        {0, 0, 0},  {5, 3, 62},  {7, 1, 88},  {3, 21, 12}, {9, 15, 38},  {1, 2, 33}, {2, 1, 67},
        {4, 1, 80}, {19, 5, 79}, {13, 3, 81}, {0, 5, 0},   {24, 0, 100}, {1, 7, 12}, {3, 5, 38},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute_score(c.correct, c.wrong), c.expected) << c.correct << " of " << c.correct + c.wrong;
    }
}

// The limit itself passes, so four right out of five is enough.
TEST(PassMark, EightyPasses)
{
    EXPECT_FALSE(passes(79));
    EXPECT_TRUE(passes(80));
    EXPECT_TRUE(passes(100));
    EXPECT_FALSE(passes(0));
}

// The first argument is the mode, 0 for a first run, 1 for a review and 2 for a retry; the second
// is the completion flag, where -1 means the end was reached.
TEST(ScoreQualifies, OnlyCompletedFirstRunsAndRetries)
{
    EXPECT_TRUE(score_qualifies(0, -1));
    EXPECT_TRUE(score_qualifies(2, -1));
    EXPECT_FALSE(score_qualifies(1, -1));
    EXPECT_FALSE(score_qualifies(0, 0));
    EXPECT_FALSE(score_qualifies(2, 0));
    EXPECT_FALSE(score_qualifies(0, 1));  // only -1 counts as complete
}

// A record is found by three names: the application from the product texts, the section from the
// direction, and the key from the lesson number padded to two digits. Changing how one of them is
// built would leave earlier records unread under the old name.
TEST(StoreAddress, IsBuiltFromTheProductTexts)
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    EXPECT_EQ(settings_application(catalogue.product_info), u"kavora_vexotazu");
    EXPECT_EQ(settings_section(direction_suffix(0)), u"rec_je");
    EXPECT_EQ(settings_section(direction_suffix(1)), u"rec_ej");
    EXPECT_EQ(settings_key(1), u"pr01");
    EXPECT_EQ(settings_key(9), u"pr09");
    EXPECT_EQ(settings_key(16), u"pr16");
}

class SaveScore : public ::testing::Test {
protected:
    // The product texts must be filled before the first save, because the application name in the
    // address is built from them.
    SaveScore()
    {
        init_product_info(catalogue);
        init_lesson_titles(catalogue);
    }
    std::u16string record(std::u16string_view section, std::u16string_view key)
    {
        return store.get_setting(u"kavora_vexotazu", section, key);
    }
    LessonCatalogue catalogue;
    MemorySettingsStore store;
};

TEST_F(SaveScore, PrependsNewestFirstAndKeepsFive)
{
    save_score(store, catalogue.product_info, 3, u"je", 85);
    EXPECT_EQ(record(u"rec_je", u"pr03"), u" 85:");
    save_score(store, catalogue.product_info, 3, u"je", 100);
    EXPECT_EQ(record(u"rec_je", u"pr03"), u"100: 85:");
    save_score(store, catalogue.product_info, 3, u"je", 0);
    EXPECT_EQ(record(u"rec_je", u"pr03"), u"  0:100: 85:");

    // Plants a full record of five entries, 20 characters. The new entry makes 24, and cutting
    // back to 20 drops the oldest, 70.
    store.values[MemorySettingsStore::address(u"kavora_vexotazu", u"rec_je", u"pr03")] = u"  5:100: 85: 90: 70:";
    save_score(store, catalogue.product_info, 3, u"je", 60);
    EXPECT_EQ(record(u"rec_je", u"pr03"), u" 60:  5:100: 85: 90:");
}

// Same lesson in two directions, then a second lesson in one: three saves must land in three
// records, and the fourth place stays empty.
TEST_F(SaveScore, DirectionsAndLessonsStayApart)
{
    save_score(store, catalogue.product_info, 5, u"je", 80);
    save_score(store, catalogue.product_info, 5, u"ej", 40);
    save_score(store, catalogue.product_info, 6, u"je", 20);
    EXPECT_EQ(record(u"rec_je", u"pr05"), u" 80:");
    EXPECT_EQ(record(u"rec_ej", u"pr05"), u" 40:");
    EXPECT_EQ(record(u"rec_je", u"pr06"), u" 20:");
    EXPECT_EQ(record(u"rec_ej", u"pr06"), u"");
}

// save_score does not look at what is already there: it prepends four characters and keeps the
// next 16. The cut counts characters, not bytes, since 16 Japanese ones survive just as 16 letters
// do.
TEST_F(SaveScore, ForeignOrOverlongRecordIsPrependedToAndCut)
{
    const auto address = MemorySettingsStore::address(u"kavora_vexotazu", u"rec_ej", u"pr16");
    store.values[address] = u"日本語のゴミデータがここに入っていて二十文字を超える";
    save_score(store, catalogue.product_info, 16, u"ej", 7);
    EXPECT_EQ(record(u"rec_ej", u"pr16"), u"  7:日本語のゴミデータがここに入って");

    store.values[address] = std::u16string(1 << 20, u'x');  // a megabyte
    save_score(store, catalogue.product_info, 16, u"ej", 100);
    EXPECT_EQ(record(u"rec_ej", u"pr16"), u"100:" + std::u16string(16, u'x'));
}

// Exactly what save_score can leave behind, and nothing else.
TEST(IsScoreRecord, TakesOnlyWhatTheProgramWrites)
{
    const std::u16string_view good[] = {
        u"  0:", u"  5:", u" 85:", u"100:", u"100: 85:", u"  5:100: 85:", u" 60:  5:100: 85: 90:",
    };
    for (std::u16string_view record : good) {
        EXPECT_TRUE(is_score_record(record)) << std::string(record.begin(), record.end());
    }
    // Every record save_score writes, from nothing up to five entries, is one.
    MemorySettingsStore store;
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    // Six scores go into a record of five, so the last save also covers the state after the oldest
    // entry has been dropped.
    for (std::int16_t score : {0, 100, 7, 42, 99, 80}) {
        ASSERT_TRUE(save_score(store, catalogue.product_info, 1, u"je", score));
        EXPECT_TRUE(is_score_record(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01")));
    }

    // Each string breaks one rule of the format: one to five entries, each a number from 0 to 100
    // right-aligned in three characters without leading zeros, followed by a colon. The two with a
    // NUL are built with an explicit length; made from the bare literal, the view would end at the
    // NUL, and the first would turn into the valid " 85:".
    const std::u16string_view bad[] = {
        u"",  // no entry: nothing the program stores
        u"garbage",
        u"<img src=x onerror=alert(1)>",  // markup
        u"101:",                          // above 100
        u"999:",
        u" 85",  // no colon
        u" 85;",
        u"85:",  // not right-aligned in three
        u"  85:",
        u" 85: 9:",  // a short second entry
        u" 05:",
        u"000:",
        u" 00:",  // leading zeros
        u" -5:",
        u" +5:",
        u" 8 :",
        u"1 0:",  // signs and inner blanks
        u"\u3000"
        u"85:",                       // a full-width space
        u"\uFF18\uFF15 :",            // full-width digits
        u" 60:  5:100: 85: 90: 70:",  // six entries
        u" 60:  5:100: 85: 90:x",     // something after the fifth
        u" 85: ",                     // a trailing blank
        u" 85:\n",
        std::u16string_view(u" 85:\0", 5),  // a NUL after the entry
        std::u16string_view(u" 8\0:", 4),   // a NUL in its place
        u"\t85:",
    };
    for (std::u16string_view record : bad) {
        EXPECT_FALSE(is_score_record(record)) << std::string(record.begin(), record.end());
    }
}

// The list has one element per lesson, with lesson n at index n - 1, and lessons without a record
// give an empty string, so the positions never shift. Direction is passed as a number here, while
// save_score takes the suffix.
TEST_F(SaveScore, ReadScoreHistoryReadsAllLessonsInOrder)
{
    save_score(store, catalogue.product_info, 1, u"ej", 50);
    save_score(store, catalogue.product_info, 16, u"ej", 90);
    save_score(store, catalogue.product_info, 2, u"je", 10);
    const std::vector<std::u16string> ej = read_score_history(store, catalogue, 1);
    ASSERT_EQ(ej.size(), 16u);
    EXPECT_EQ(ej[0], u" 50:");
    EXPECT_EQ(ej[15], u" 90:");
    for (std::size_t i = 1; i < 15; ++i) {
        EXPECT_EQ(ej[i], u"") << i;
    }
    EXPECT_EQ(read_score_history(store, catalogue, 0)[1], u" 10:");
}

// A line is 30 bytes of title, 6 of arrow and 20 of record, 56 in all. The title is filled with
// U+3000, after one ASCII space if the gap is odd: the sixth title takes 25 bytes, so one space
// and two wide ones make up the 5.
TEST(FormatListLine, BuiltInTitlesFillThirtyBytes)
{
    LessonCatalogue catalogue;
    init_lesson_titles(catalogue);
    EXPECT_EQ(format_list_line(catalogue.lesson_titles[0], u""),
              u"・ 1.　Let's Start (1)　　　　   -> " + std::u16string(20, u' '));
    EXPECT_EQ(format_list_line(catalogue.lesson_titles[2], u" 85:"),
              u"・ 3.■Lesson1" + std::u16string(8, u'\u3000') + u"   ->  85:" + std::u16string(16, u' '));
    EXPECT_EQ(format_list_line(catalogue.lesson_titles[5], u"  5:100: 85: 90: 70:"),
              u"・ 6.　Rhythm Corner1 (1) 　　   ->   5:100: 85: 90: 70:");
    for (const std::u16string& title : catalogue.lesson_titles) {
        const std::u16string line = format_list_line(title, u"100:");
        EXPECT_EQ(cp932_byte_length(line), 56u);
        // Takes the part before the arrow, to check the title column apart from the total; a title
        // too long and a record too short could otherwise cancel out.
        EXPECT_EQ(cp932_byte_length(line.substr(0, line.find(u"   -> "))), 30u);
    }
}

// In the second case the leading letter shifts the pairs: 15 two-byte characters after it would
// end at 31, so the cut falls at 29 and a blank fills the last byte. The record column does the
// same: 19 digits leave one byte, too little for the final character, and a blank takes its place.
TEST(FormatListLine, CutsAndPadsAnyTitleOrRecordToItsColumn)
{
    struct Case {
        std::u16string title;
        std::u16string record;
        std::u16string expected;
    };
    const Case cases[] = {
        // A long title cut to exactly 30 bytes gets no fill; one whose cut ends on 29 bytes
        // gets one ASCII space and no U+3000.
        {u"あいうえおかきくけこさしすせそa", u"", u"あいうえおかきくけこさしすせそ   -> " + std::u16string(20, u' ')},
        {u"aあいうえおかきくけこさしすせそ", u"", u"aあいうえおかきくけこさしすせ    -> " + std::u16string(20, u' ')},
        // An overlong record shows its first 20 bytes; a two-byte character never straddles the edge.
        {u"t", u"  0:100: 85: 90: 70: 60:", u"t " + std::u16string(14, u'\u3000') + u"   ->   0:100: 85: 90: 70:"},
        {u"t", u"1234567890123456789あ", u"t " + std::u16string(14, u'\u3000') + u"   -> 1234567890123456789 "},
        {u"", u"", std::u16string(15, u'\u3000') + u"   -> " + std::u16string(20, u' ')},
    };
    for (const Case& c : cases) {
        const std::u16string line = format_list_line(c.title, c.record);
        EXPECT_EQ(line, c.expected);
        EXPECT_EQ(cp932_byte_length(line), 56u);
    }
}

// The last 16 characters are the arrow and ten two-byte characters that fill the 20 bytes. No time
// limit is asserted; measuring or converting the whole record first would show as a slow test.
TEST(FormatListLine, MegabyteRecordIsCutQuickly)
{
    const std::u16string record(1 << 20, u'ä');
    const std::u16string line = format_list_line(u"title", record);
    EXPECT_EQ(line.substr(line.size() - 16), u"   -> " + std::u16string(10, u'ä'));
    EXPECT_EQ(cp932_byte_length(line), 56u);
}

}  // namespace
}  // namespace soramina
