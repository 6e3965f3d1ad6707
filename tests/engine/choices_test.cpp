/*
 * Checks which word numbers and texts land on the answer buttons when the draws are scripted, and
 * which rules hold over many draws. Slots are counted from 1, so element 0 stays zero or empty. In
 * the scripted tests r_for() turns a wanted word number into the unit value that draws it; the
 * order of the values is the order in which the picking code consumes them, so a draw more or less
 * there shifts the results. The last test checks the range of the clock-seeded source itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/choices.hpp"
#include "support/sequence_random.hpp"

namespace soramina {
namespace {

using testing::SequenceRandom;
using Slots = std::array<std::int16_t, choice_button_count + 1>;

// The r that draws word number d out of n.
float r_for(int d, int n)
{
    // Aims at the middle of the word's band, away from rounding at its edges: word 3 of 14 gives
    // 2.5 / 14, about 0.179, and floor(0.179 * 14 + 1) is 3 again.
    return (static_cast<float>(d) - 0.5f) / static_cast<float>(n);
}

TEST(PickChoiceIndices, RedrawsASlotUntilItDiffersFromTheEarlierOnes)
{
    // 14 words: slot 2 draws 3 again before 5; slot 3 draws 3 and 5 again before 1.
    SequenceRandom random({r_for(3, 14), r_for(3, 14), r_for(5, 14), r_for(3, 14), r_for(5, 14), r_for(1, 14),
                           r_for(2, 14), r_for(4, 14), r_for(6, 14), r_for(7, 14), r_for(8, 14), r_for(9, 14),
                           r_for(10, 14)});
    Slots slots{};
    pick_choice_indices(14, 2, random, slots);
    EXPECT_EQ(slots, (Slots{0, 3, 5, 1, 2, 4, 6, 7, 8, 9, 10}));
    // Ten accepted draws and three repeats make 13; a placement draw would be the fourteenth.
    EXPECT_EQ(random.draw_count, 13);  // question 2 is among them: no placement draw
}

TEST(PickChoiceIndices, PutsTheRightWordInTheDrawnSlotWhenItWasNotDrawn)
{
    std::vector<float> values;
    // Words 1 to 10 fill the ten slots without 17, so an eleventh value is needed to choose which
    // slot gives way. Here it is slot 4, and word 4 drops out.
    for (int d = 1; d <= 10; ++d) {
        values.push_back(r_for(d, 24));
    }
    values.push_back(0.35f);  // k = floor(3.5 + 1) = 4
    SequenceRandom random(values);
    Slots slots{};
    pick_choice_indices(24, 17, random, slots);
    EXPECT_EQ(slots, (Slots{0, 1, 2, 3, 17, 5, 6, 7, 8, 9, 10}));
}

TEST(PickChoiceIndices, HighestDrawStaysInRange)
{
    // The largest float below 1, as 16777216 is 2 to the 24th. It must give word 24, not 25, and
    // slot 10, not 11, which would lie past the end of Slots.
    const float highest = 1.0f - 1.0f / 16777216.0f;
    std::vector<float> values{highest};
    for (int d = 1; d <= 9; ++d) {
        values.push_back(r_for(d, 24));
    }
    values.push_back(highest);  // placement into slot 10
    SequenceRandom random(values);
    Slots slots{};
    pick_choice_indices(24, 20, random, slots);
    EXPECT_EQ(slots[1], 24);
    EXPECT_EQ(slots[10], 20);
}

TEST(PickChoiceIndices, ReseedsOncePerCallAndClearsStaleSlots)
{
    SequenceRandom random;
    Slots slots;
    // 99 cannot be a word number in a lesson of five, so a slot that the call failed to clear
    // would show.
    slots.fill(99);
    pick_choice_indices(5, 1, random, slots);
    EXPECT_EQ(random.reseed_count, 1);
    for (int i = 6; i <= 10; ++i) {
        EXPECT_EQ(slots[static_cast<std::size_t>(i)], 0) << "slot " << i;
    }
    pick_choice_indices(5, 1, random, slots);
    EXPECT_EQ(random.reseed_count, 2);
}

// Every draw holds c distinct word numbers in 1..n including the question, zeros after.
class DrawInvariants : public ::testing::TestWithParam<int> {};

TEST_P(DrawInvariants, HoldForEveryQuestionOverManyDraws)
{
    const auto n = static_cast<std::int16_t>(GetParam());
    const std::int16_t c = choice_count(n);
    SequenceRandom random;
    std::set<std::pair<int, int>> right_positions;  // (question, slot)
    for (int round = 0; round < 300; ++round) {
        for (std::int16_t q = 1; q <= n; ++q) {
            Slots slots{};
            pick_choice_indices(n, q, random, slots);
            std::set<int> seen;
            for (int i = 1; i <= c; ++i) {
                const int d = slots[static_cast<std::size_t>(i)];
                ASSERT_GE(d, 1);
                ASSERT_LE(d, n);
                // insert() reports false for a number already seen, which is how a repeat is
                // caught.
                ASSERT_TRUE(seen.insert(d).second) << "word " << d << " on two buttons";
                if (d == q) {
                    right_positions.insert({q, i});
                }
            }
            ASSERT_TRUE(seen.count(q)) << "question " << q << " has no right choice";
            for (int i = c + 1; i <= choice_button_count; ++i) {
                ASSERT_EQ(slots[static_cast<std::size_t>(i)], 0);
            }
        }
    }
    // The right answer reaches every button position of every question.
    EXPECT_EQ(right_positions.size(), static_cast<std::size_t>(n * c));
}

// Sizes on both sides of the ten buttons: with 5, 9 and 10 every word is shown, while with 11 and
// 24 the question may be left undrawn and has to be placed.
INSTANTIATE_TEST_SUITE_P(LessonSizes, DrawInvariants, ::testing::Values(5, 9, 10, 11, 24));

TEST(MakeChoices, CopiesPromptAndAnswerTextsAndLeavesShortLessonsEmpty)
{
    WordList words;
    load_word_list(words, 8);  // five words
    SequenceRandom random;
    const ChoiceRecord record = make_choices(words, 3, random);
    EXPECT_EQ(record.question_text, words.prompt_list[2]);
    // Elements 1 to 5. With five words every answer is shown, in an order left open, so the texts
    // are compared as multisets, which also count equal texts.
    std::multiset<std::u16string> shown(record.choice_texts.begin() + 1, record.choice_texts.begin() + 6);
    EXPECT_EQ(shown, std::multiset<std::u16string>(words.answer_list.begin(), words.answer_list.end()));
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(record.choice_texts[static_cast<std::size_t>(k)],
                  words.answer_list[static_cast<std::size_t>(record.choice_slots[static_cast<std::size_t>(k)] - 1)]);
    }
    for (int k = 6; k <= 10; ++k) {
        EXPECT_EQ(record.choice_texts[static_cast<std::size_t>(k)], u"");
    }
    EXPECT_EQ(record.choice_texts[0], u"");
}

TEST(MakeChoices, SwappedListOffersMeaningsForAnEnglishPrompt)
{
    WordList words;
    load_word_list(words, 1);
    swap_lists(words);
    SequenceRandom random;
    const ChoiceRecord record = make_choices(words, 1, random);
    EXPECT_EQ(record.question_text, u"bag");
    // Only presence is checked, since the button is left to the draw.
    EXPECT_NE(std::find(record.choice_texts.begin(), record.choice_texts.end(), u"かばん"), record.choice_texts.end());
}

TEST(ClockSeededRandom, StaysInTheHalfOpenUnitInterval)
{
    ClockSeededRandom random;
    random.reseed_from_clock();
    float lowest = 1.0f;
    float highest = 0.0f;
    for (int i = 0; i < 200000; ++i) {
        const float r = random.next_unit();
        ASSERT_GE(r, 0.0f);
        ASSERT_LT(r, 1.0f);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // With 200000 even draws, the chance that none falls below 0.001 is about e to the minus 200,
    // so these two bounds do not fail by bad luck whatever the clock gives.
    EXPECT_LT(lowest, 0.001f);
    EXPECT_GT(highest, 0.999f);
}

}  // namespace
}  // namespace soramina
