#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "engine/settings_store.hpp"

namespace soramina {

inline constexpr std::int16_t pass_mark = 80;

// Percent of right answers, rounded half to even; 0 when nothing was answered.
std::int16_t compute_score(std::int16_t correct_count, std::int16_t wrong_count);

constexpr bool passes(std::int16_t score)
{
    return score >= pass_mark;
}

// Only a first run or full retry (not a review) that reached its end is stored.
constexpr bool score_qualifies(std::int16_t drill_mode, std::int16_t run_complete)
{
    return drill_mode != 1 && run_complete == -1;
}

// "je" for direction 0, "ej" otherwise.
std::u16string direction_suffix(std::int16_t direction);

// Store address of one history record.
std::u16string settings_application(const ProductInfo& info);  // "kavora_" + product + edition
std::u16string settings_section(std::u16string_view suffix);   // "rec_je" / "rec_ej"
std::u16string settings_key(std::int16_t lesson_no);           // "pr01" .. "pr16"

// Prepends the score's 4-character entry to the lesson's record, keeping the
// first 20 characters. False when the store could not save it.
bool save_score(SettingsStore& store, const ProductInfo& info, std::int16_t lesson_no, std::u16string_view suffix,
                std::int16_t score);

// A record this program could have written: one to five entries, newest first, each a
// score from 0 to 100 right-aligned in three characters with ASCII spaces, then ":".
// What is read from outside (an import, a teacher's tool) is taken only when it is one.
bool is_score_record(std::u16string_view record);

// The records of lessons 1..lesson_count for one direction, in lesson order.
std::vector<std::u16string> read_score_history(SettingsStore& store, const LessonCatalogue& catalogue,
                                               std::int16_t direction);

// A 56-byte menu row: 30-byte title column, "   -> ", 20-byte record column.
std::u16string format_list_line(std::u16string_view title, std::u16string_view record);

}  // namespace soramina
