/*
 * Chooses which words appear on the answer buttons and turns them into texts. Word numbers are
 * drawn at random without repeats, the asked word is put in if the draw missed it, and
 * make_choices then looks the numbers up in the word list.
 */
#include "engine/choices.hpp"

#include <algorithm>
#include <cmath>

namespace soramina {
namespace {

// floor(n × r + 1) in double precision: exact for n ≤ 24 and a 24-bit r, so the
// result lies in 1..n whenever r < 1.
std::int16_t scale_draw(std::int16_t n, float r)
{
    // With n = 24, r = 0.5 gives 13, and r = 0 gives 1.
    return static_cast<std::int16_t>(std::floor(static_cast<double>(n) * static_cast<double>(r) + 1.0));
}

}  // namespace

void pick_choice_indices(std::int16_t word_count, std::int16_t question_no, RandomSource& random,
                         std::array<std::int16_t, choice_button_count + 1>& choice_slots)
{
    random.reseed_from_clock();
    std::fill(choice_slots.begin() + 1, choice_slots.end(), std::int16_t{0});

    const std::int16_t c = choice_count(word_count);
    for (std::int16_t i = 1; i <= c; ++i) {
        std::int16_t d = 0;
        do {
            d = scale_draw(word_count, random.next_unit());
            choice_slots[i] = d;
        } while (std::find(choice_slots.begin() + 1, choice_slots.begin() + i, d) != choice_slots.begin() + i);
    }

    // Happens only in lessons of more than ten words; shorter ones have every word drawn already.
    if (std::find(choice_slots.begin() + 1, choice_slots.end(), question_no) == choice_slots.end()) {
        const std::int16_t k = scale_draw(choice_button_count, random.next_unit());
        choice_slots[k] = question_no;
    }
}

ChoiceRecord make_choices(const WordList& words, std::int16_t question_no, RandomSource& random)
{
    ChoiceRecord record;
    pick_choice_indices(words.word_count, question_no, random, record.choice_slots);
    record.question_text = words.prompt_list[question_no - 1];
    const std::int16_t c = choice_count(words.word_count);
    for (std::int16_t i = 1; i <= c; ++i) {
        record.choice_texts[i] = words.answer_list[record.choice_slots[i] - 1];
    }
    return record;
}

}  // namespace soramina
