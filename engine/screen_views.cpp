/*
 * Builds spoken sentences by taking layout out of drawn text and joining what is left with fixed
 * Japanese phrases. Each function works from its arguments and constants alone, so calls may come
 * in any order. Menu rows and the results caption both pass through spoken_lesson_title, so a
 * lesson sounds the same in both places. That function in turn relies on simplified to close up
 * the gaps left by removed marks.
 */
#include "engine/screen_views.hpp"

#include <vector>

#include "engine/choices.hpp"
#include "engine/text.hpp"

namespace soramina {
namespace {

// White space as the screens have always collapsed it: the Unicode separators, the
// ASCII controls from tab to carriage return, and U+0085.
bool is_space(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == u'\u0085' || c == u'\u00A0' || c == u'\u1680' ||
           (c >= u'\u2000' && c <= u'\u200A') || c == u'\u2028' || c == u'\u2029' || c == u'\u202F' || c == u'\u205F' ||
           c == u'\u3000';
}

// Without white space at either end, each run of it inside made one space.
std::u16string simplified(std::u16string_view text)
{
    std::u16string out;
    bool gap = false;
    for (char16_t c : text) {
        if (is_space(c)) {
            // A run of white space is only remembered here and written when the next visible
            // character arrives. Leading space is dropped because out is still empty, and trailing
            // space because nothing follows it.
            gap = !out.empty();
            continue;
        }
        if (gap) {
            out += u' ';
            gap = false;
        }
        out += c;
    }
    return out;
}

// The result points into the caller's text, so it must not outlive it; text of white space alone
// gives an empty view.
std::u16string_view trimmed(std::u16string_view text)
{
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Must match the arrow in the drawn rows exactly, spaces included; otherwise spoken_list_line
// finds no split and reads the row as a title without scores.
constexpr std::u16string_view list_arrow = u"   -> ";

}  // namespace

std::u16string without_layout_spaces(std::u16string_view text)
{
    std::u16string out;
    for (char16_t c : text) {
        // Only the ASCII and the ideographic space go; tabs and other white space stay.
        if (c != u' ' && c != u'\u3000') {
            out += c;
        }
    }
    return out;
}

std::u16string splash_summary(std::u16string_view subtitle)
{
    return std::u16string(subtitle) + u" " + std::u16string(splash_notice_text);
}

std::u16string splash_data_version_text(std::u16string_view data_version)
{
    return u"Q Ver.：" + std::u16string(data_version);
}

std::u16string menu_summary(std::u16string_view subtitle)
{
    constexpr std::u16string_view scores_order = u"得点は新しい順";
    return subtitle.empty() ? std::u16string(scores_order)
                            : std::u16string(subtitle) + u" " + std::u16string(scores_order);
}

std::u16string lesson_list_name(std::u16string_view book_title)
{
    return book_title.empty() ? std::u16string(u"レッスン一覧")
                              : u"単語帳「" + std::u16string(book_title) + u"」のレッスン一覧";
}

std::u16string spoken_lesson_title(std::u16string_view title)
{
    std::u16string paused(title);
    for (char16_t& c : paused) {
        if (c == u'\u30FB' || c == u'\u25A0') {  // the bullet ・ and the main lessons' mark ■
            c = u' ';
        }
    }
    std::u16string spoken = simplified(paused);
    const std::size_t dot = spoken.find(u'.');
    if (dot != std::u16string::npos && dot > 0) {
        spoken = simplified(spoken.substr(0, dot) + u' ' + spoken.substr(dot + 1));
    }
    return spoken;
}

std::u16string spoken_list_line(std::u16string_view drawn)
{
    const std::size_t split = drawn.find(list_arrow);
    const std::u16string_view record = split == std::u16string_view::npos ? std::u16string_view{}
                                                                          : drawn.substr(split + list_arrow.size());
    std::u16string scores;
    std::size_t start = 0;
    // With <= an empty record still gets one pass, which adds nothing. At the last entry end is
    // record.size(), so start moves past it and the loop ends. "93: 80" gives "93 80".
    while (start <= record.size()) {
        const std::size_t end = std::min(record.find(u':', start), record.size());
        const std::u16string_view entry = trimmed(record.substr(start, end - start));
        if (!entry.empty()) {
            scores += (scores.empty() ? u"" : u" ") + std::u16string(entry);
        }
        start = end + 1;
    }
    // Without an arrow split is npos, so substr takes the whole row as the title.
    return spoken_lesson_title(drawn.substr(0, split)) + u" 得点 " + (scores.empty() ? u"なし" : scores);
}

std::u16string choice_hint(int k)
{
    // The remainder gives the tenth button the key 0, while 1 to 9 keep their own digit.
    return to_decimal(choice_button_count) + u"個中" + to_decimal(k) + u"番目、数字キー" + to_decimal(k % 10);
}

std::u16string answer_summary(const AnswerView& view)
{
    std::u16string summary = view.verdict + u" 正解：" + view.right_answer;
    // The reading's label is left out along with an empty reading, so the label is never said with
    // nothing after it.
    if (!view.reading.empty()) {
        summary += u" 読み：" + view.reading;
    }
    return summary + u" あなたの答え：" +
           (view.chosen_answer.empty() ? std::u16string(blank_spoken) : view.chosen_answer);
}

std::u16string speak_hint(std::u16string_view unavailable_reason)
{
    if (unavailable_reason.empty()) {
        return u"英単語の発音を聞きます（S キー）";
    }
    return u"発音を聞けません：" + std::u16string(unavailable_reason);
}

std::u16string results_spoken_caption(std::u16string_view lesson_title)
{
    return u"成績 : " + spoken_lesson_title(lesson_title);
}

std::u16string results_summary(const ResultsView& view, bool saved)
{
    // Only the score line is stripped of layout spaces; the verdict is said as it comes.
    std::u16string summary = without_layout_spaces(view.score_line) + u" " + view.verdict;
    if (!saved) {
        summary += u" " + std::u16string(score_not_saved_text);
    }
    return summary;
}

}  // namespace soramina
