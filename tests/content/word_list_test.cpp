/*
 * Exercises load_word_list and swap_lists on one WordList, with builtin_lesson_words as the
 * reference for what a lesson should hold. A load is expected to overwrite the lists whole, a swap
 * to trade prompts with answers while readings stay, and a lesson number out of range to leave
 * everything as it was. The fixture keeps the list and two comparison helpers, one against the
 * lesson table and one against an earlier copy.
 */
#include "content/word_list.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace soramina {
namespace {

// GoogleTest builds a new fixture for each TEST_F, so words starts default-constructed and no test
// sees another's loads or swaps.
class WordListTest : public ::testing::Test {
protected:
    WordList words;

    // The list holds exactly lesson lesson_no's words, unswapped.
    void expect_lesson(int lesson_no) const
    {
        SCOPED_TRACE("lesson " + std::to_string(lesson_no));
        const auto entries = builtin_lesson_words(lesson_no);
        // Without this, an empty table and an empty list would agree and pass. A failed ASSERT
        // leaves only this helper; the calling test carries on.
        ASSERT_FALSE(entries.empty());
        EXPECT_EQ(words.word_count, static_cast<std::int16_t>(entries.size()));
        // All three sizes must match before the loop, which indexes each list by the position in
        // entries.
        ASSERT_EQ(words.prompt_list.size(), entries.size());
        ASSERT_EQ(words.answer_list.size(), entries.size());
        ASSERT_EQ(words.reading_list.size(), entries.size());
        for (std::size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(words.prompt_list[i], entries[i].meaning) << "index " << i;
            EXPECT_EQ(words.answer_list[i], entries[i].english) << "index " << i;
            EXPECT_EQ(words.reading_list[i], entries[i].reading) << "index " << i;
        }
    }

    void expect_same(const WordList& before) const
    {
        EXPECT_EQ(words.word_count, before.word_count);
        EXPECT_EQ(words.prompt_list, before.prompt_list);
        EXPECT_EQ(words.answer_list, before.answer_list);
        EXPECT_EQ(words.reading_list, before.reading_list);
    }
};

TEST_F(WordListTest, LoadsLessonOne)
{
    load_word_list(words, 1);

    EXPECT_EQ(words.word_count, 14);
    ASSERT_EQ(words.answer_list.size(), 14u);
    EXPECT_EQ(words.prompt_list[0], u"かばん");
    EXPECT_EQ(words.answer_list[0], u"bag");
    EXPECT_EQ(words.reading_list[0], u"バッグ");
    EXPECT_EQ(words.answer_list[13], u"tube");
    expect_lesson(1);
}

TEST_F(WordListTest, EachLoadReplacesThePreviousLesson)
{
    // Going from the longest lesson to a short one must not leave a tail.
    load_word_list(words, 5);
    EXPECT_EQ(words.word_count, 24);
    load_word_list(words, 8);
    EXPECT_EQ(words.word_count, 5);
    expect_lesson(8);

    // Every lesson, loaded in turn into the same list, comes out whole.
    for (std::int16_t lesson_no = 1; lesson_no <= builtin_lesson_count; ++lesson_no) {
        // Each pass starts from the previous lesson's words, not a cleared list, so leftovers
        // would show as a size mismatch in expect_lesson.
        load_word_list(words, lesson_no);
        expect_lesson(lesson_no);
    }
}

TEST_F(WordListTest, SwapExchangesPromptsAndAnswersOnly)
{
    load_word_list(words, 1);
    swap_lists(words);

    EXPECT_EQ(words.prompt_list[0], u"bag");
    EXPECT_EQ(words.answer_list[0], u"かばん");
    EXPECT_EQ(words.reading_list[0], u"バッグ");

    const auto entries = builtin_lesson_words(1);
    EXPECT_EQ(words.word_count, 14);
    ASSERT_EQ(words.prompt_list.size(), entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(words.prompt_list[i], entries[i].english) << "index " << i;
        EXPECT_EQ(words.answer_list[i], entries[i].meaning) << "index " << i;
        EXPECT_EQ(words.reading_list[i], entries[i].reading) << "index " << i;
    }
}

TEST_F(WordListTest, SwappingTwiceRestoresTheLoadedList)
{
    load_word_list(words, 1);
    swap_lists(words);
    swap_lists(words);
    expect_lesson(1);
}

TEST_F(WordListTest, SwappingAnEmptyListDoesNothing)
{
    swap_lists(words);
    EXPECT_EQ(words.word_count, 0);
    EXPECT_TRUE(words.prompt_list.empty());
    EXPECT_TRUE(words.answer_list.empty());
    EXPECT_TRUE(words.reading_list.empty());
}

TEST_F(WordListTest, LoadingAfterASwapGivesTheUnswappedList)
{
    load_word_list(words, 1);
    swap_lists(words);
    // The same lesson again, so a load that did nothing because lesson 1 was already in place
    // would leave the lists swapped and fail.
    load_word_list(words, 1);
    expect_lesson(1);
}

TEST_F(WordListTest, LessonNumbersOutsideOneToSixteenChangeNothing)
{
    // 0 and 17 lie just outside the range; 32767 and -32768 are the ends of std::int16_t, where a
    // step to a zero-based index kept in 16 bits would wrap.
    const std::int16_t out_of_range[] = {0, 17, -1, 32767, -32768};

    // On a fresh list...
    for (const std::int16_t lesson_no : out_of_range) {
        load_word_list(words, lesson_no);
        EXPECT_EQ(words.word_count, 0) << "lesson " << lesson_no;
        EXPECT_TRUE(words.prompt_list.empty()) << "lesson " << lesson_no;
        EXPECT_TRUE(words.answer_list.empty()) << "lesson " << lesson_no;
        EXPECT_TRUE(words.reading_list.empty()) << "lesson " << lesson_no;
    }

    // ...and on a loaded, swapped one, which must stay swapped.
    load_word_list(words, 3);
    swap_lists(words);
    // Copied once, before the loop, so a change made by any of the five calls shows against the
    // same swapped state.
    const WordList before = words;
    for (const std::int16_t lesson_no : out_of_range) {
        SCOPED_TRACE("lesson " + std::to_string(lesson_no));
        load_word_list(words, lesson_no);
        expect_same(before);
    }
}

}  // namespace
}  // namespace soramina
