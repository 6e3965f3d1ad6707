#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "content/word_list.hpp"
#include "engine/random_source.hpp"

namespace soramina {

inline constexpr int choice_button_count = 10;

// What one question screen shows. Indices 1..10 stand for buttons Command1..Command10;
// index 0 is unused. A slot of 0 and a text of "" mean a button that shows nothing.
struct ChoiceRecord {
    std::u16string question_text;
    std::array<std::int16_t, choice_button_count + 1> choice_slots{};
    std::array<std::u16string, choice_button_count + 1> choice_texts{};
};

// Buttons that get a word: ten, or every word of a shorter lesson.
constexpr std::int16_t choice_count(std::int16_t word_count)
{
    return word_count > 9 ? std::int16_t{10} : word_count;
}

// Draws distinct 1-based word numbers into slots 1..choice_count, making sure
// question_no is among them; reseeds the generator from the clock first.
void pick_choice_indices(std::int16_t word_count, std::int16_t question_no, RandomSource& random,
                         std::array<std::int16_t, choice_button_count + 1>& choice_slots);

// The prompt of question_no and the ten button texts.
ChoiceRecord make_choices(const WordList& words, std::int16_t question_no, RandomSource& random);

}  // namespace soramina
