#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace soramina {

inline constexpr std::u16string_view mark_right = u"○";  // U+25CB
inline constexpr std::u16string_view mark_wrong = u"×";  // U+00D7

// Right when the chosen text, stripped of leading and trailing ASCII spaces only,
// equals the stored right answer exactly (case-sensitive, the answer untrimmed).
bool is_right_answer(std::u16string_view chosen_answer, std::u16string_view right_answer);

// One line of the results log, CR LF included. je: the prompt is Japanese and the
// answers English; ej: the other way round. The Japanese side is converted to full
// width and filled with U+3000, the English side filled with ASCII spaces.
std::u16string result_line_je(std::int16_t question_no, std::u16string_view prompt, std::u16string_view right_answer,
                              std::u16string_view chosen_answer, std::u16string_view mark);
std::u16string result_line_ej(std::int16_t question_no, std::u16string_view prompt, std::u16string_view right_answer,
                              std::u16string_view chosen_answer, std::u16string_view mark);

// marks with position question_no (1-based) set to mark; appended when marks is shorter.
std::u16string with_mark(std::u16string_view marks, std::int16_t question_no, std::u16string_view mark);

// The mark at position question_no, or "" when marks is shorter.
std::u16string_view mark_at(std::u16string_view marks, std::int16_t question_no);

// "問題" + number + ":" + prompt, as the question and answer screens show it.
std::u16string question_line(std::int16_t question_no, std::u16string_view prompt);

// The 42-character heading of the results log for direction 0 (je) or non-zero (ej).
std::u16string results_header(std::int16_t direction);

}  // namespace soramina
