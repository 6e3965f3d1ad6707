#pragma once

#include <string>
#include <string_view>

#include "engine/drill.hpp"

// What the screens say to a screen reader, made once for every host: the desktop's
// screens and the browser's page render these texts as they are.
namespace soramina {

// A caption without the spaces that only lay it out: "再  挑  戦" is said "再挑戦".
std::u16string without_layout_spaces(std::u16string_view text);

// The splash's notice, and what the splash says after its name: the subtitle, then the notice.
inline constexpr std::u16string_view splash_notice_text = u"クリックするか、何かキーを押すと始まります。";
std::u16string splash_summary(std::u16string_view subtitle);
// The words' edition as the splash shows it: "Q Ver.：1.0.01".
std::u16string splash_data_version_text(std::u16string_view data_version);

// What the menu says after its name: how the rows' scores run (the header's arrows),
// after the volume's subtitle when there is a choice of volumes (subtitle not empty).
std::u16string menu_summary(std::u16string_view subtitle);

// The lesson list's name; a teacher's book in use (its title not empty) is named in it.
std::u16string lesson_list_name(std::u16string_view book_title);

// A lesson title as a screen reader says it: bullets, marks and layout spaces are read
// as one pause each, and the number's dot as a pause: "・ 3.　Lesson1" says "3 Lesson1".
std::u16string spoken_lesson_title(std::u16string_view title);

// A menu row, as Drill::list_lines draws it, as a screen reader says it:
// "3 Lesson1 得点 93 80", the scores newest first, "なし" for none. The drawn row's
// padding and arrow would be read out symbol by symbol.
std::u16string spoken_list_line(std::u16string_view drawn);

// How an empty choice, or an empty answer, is said: a blank button is still a button.
inline constexpr std::u16string_view blank_spoken = u"空欄";

// What a choice button tells besides its caption: its place among the ten, which a
// sighted pupil sees, and its key. k is 1..choice_button_count.
std::u16string choice_hint(int k);

// Everything the answer screen shows, in the order a pupil reads it: verdict first.
std::u16string answer_summary(const AnswerView& view);

// The speak button's hint: its key, or why the word cannot be heard (reason empty: it can).
std::u16string speak_hint(std::u16string_view unavailable_reason);

// The results screen's name as said: "成績 : " and the lesson's spoken title.
std::u16string results_spoken_caption(std::u16string_view lesson_title);

// What the results screen says after its name; a score that could not be saved is told too.
std::u16string results_summary(const ResultsView& view, bool saved);

}  // namespace soramina
