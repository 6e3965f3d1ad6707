#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace soramina {

// One built-in vocabulary entry.
struct WordEntry {
    std::u16string_view meaning;  // Japanese meaning
    std::u16string_view english;  // English word
    std::u16string_view reading;  // katakana reading of the English word
};

inline constexpr int builtin_lesson_count = 16;

// The entries of lesson 1..16 in list order; an empty span for any other number.
std::span<const WordEntry> builtin_lesson_words(int lesson_no);

// The parallel arrays of the lesson being drilled. As loaded, prompts are
// meanings and answers English words; swap_lists exchanges the two sides.
struct WordList {
    std::vector<std::u16string> prompt_list;
    std::vector<std::u16string> answer_list;
    std::vector<std::u16string> reading_list;
    std::int16_t word_count = 0;
};

// Replaces the whole list with lesson lesson_no's words; any number outside
// 1..16 leaves the list exactly as it was.
void load_word_list(WordList& words, std::int16_t lesson_no);

// Exchanges prompts and answers; applying it twice restores the loaded state.
void swap_lists(WordList& words);

}  // namespace soramina
