#pragma once

#include <cstdint>
#include <string>

#include "content/lesson_catalogue.hpp"
#include "content/word_list.hpp"

namespace soramina {

// The one record of the running program. Flags hold -1 (true) or 0 (false).
struct DrillState {
    LessonCatalogue catalogue;
    WordList words;

    std::int16_t check_each = 0;    // -1: show the answer screen after every question
    std::int16_t drill_mode = 0;    // 0 first run, 1 wrong-answer review, 2 full retry
    std::int16_t run_complete = 0;  // -1 reached the end, 0 aborted
    std::int16_t direction = 0;     // 0 je (meaning shown), 1 ej (English word shown)
    std::int16_t lesson_no = 1;     // 1..16
    std::int16_t question_no = 0;   // 1-based; word_count + 1 after the last question
    std::u16string last_mark;       // "○" or "×"
    std::u16string chosen_answer;
    std::int16_t correct_count = 0;
    std::int16_t wrong_count = 0;
    std::u16string result_log;      // result lines, each ending in CR LF
    std::u16string marks;           // character n: latest mark of question n
    std::int16_t review_asked = 0;  // -1 once a review has shown a question
};

}  // namespace soramina
