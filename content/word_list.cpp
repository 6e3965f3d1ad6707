/*
 * Copies a built-in lesson into the parallel lists a drill works on and exchanges their two sides
 * for the other direction.
 */
#include "content/word_list.hpp"

#include <utility>

namespace soramina {

void load_word_list(WordList& words, std::int16_t lesson_no)
{
    const std::span<const WordEntry> entries = builtin_lesson_words(lesson_no);
    if (entries.empty()) {
        return;
    }
    // Built aside and moved in at the end, so a failed allocation leaves the old list whole.
    WordList loaded;
    loaded.prompt_list.reserve(entries.size());
    loaded.answer_list.reserve(entries.size());
    loaded.reading_list.reserve(entries.size());
    for (const WordEntry& entry : entries) {
        loaded.prompt_list.emplace_back(entry.meaning);
        loaded.answer_list.emplace_back(entry.english);
        loaded.reading_list.emplace_back(entry.reading);
    }
    loaded.word_count = static_cast<std::int16_t>(entries.size());
    words = std::move(loaded);
}

void swap_lists(WordList& words)
{
    for (std::int16_t i = 0; i < words.word_count; ++i) {
        // Readings stay put, since they belong to the English word whichever side it is on.
        std::swap(words.prompt_list[i], words.answer_list[i]);
    }
}

}  // namespace soramina
