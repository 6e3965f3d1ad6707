/*
 * Judges an answer and builds the texts of the drill's result log, working on its arguments alone
 * and keeping no state. The mark given to an answer is used twice: it ends the question's result
 * line, and with_mark puts it into the marks string, where mark_at finds it again by question
 * number. The je and ej lines are put together from the same field helpers, so their columns
 * differ only in order and width.
 */
#include "engine/judging.hpp"

#include "engine/text.hpp"

namespace soramina {
namespace {

constexpr char16_t ideographic_space = u'\u3000';

// Strips U+0020 alone: a tab or an ideographic space at either end stays and counts in the
// comparison.
std::u16string_view trim_ascii_spaces(std::u16string_view text)
{
    const std::size_t first = text.find_first_not_of(u' ');
    // Empty or all-space text has no character to keep, and substr would throw if it were given
    // npos.
    if (first == std::u16string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(u' ');
    return text.substr(first, last - first + 1);
}

// The last two characters of "  " + number, then ": " and U+3000.
std::u16string number_field(std::int16_t question_no)
{
    // The two spaces in front make sure there are two characters to take: 7 gives " 7" and 12
    // gives "12". Numbers from 1 to 99 keep all their digits.
    const std::u16string padded = u"  " + to_decimal(question_no);
    return padded.substr(padded.size() - 2) + u": \u3000";
}

std::u16string english_field(std::u16string_view text, std::size_t fill_count)
{
    return pad_and_cut(text, u' ', fill_count, 16);
}

std::u16string japanese_field(std::u16string_view text, std::size_t fill_count, std::size_t width)
{
    // Widening comes before the cut, so width counts converted characters.
    return pad_and_cut(to_full_width(text), ideographic_space, fill_count, width);
}

}  // namespace

bool is_right_answer(std::u16string_view chosen_answer, std::u16string_view right_answer)
{
    return trim_ascii_spaces(chosen_answer) == right_answer;
}

std::u16string result_line_je(std::int16_t question_no, std::u16string_view prompt, std::u16string_view right_answer,
                              std::u16string_view chosen_answer, std::u16string_view mark)
{
    std::u16string line = number_field(question_no);
    line += japanese_field(prompt, 17, 16);
    line += u"\u3000\u3000\u3000";
    line += english_field(right_answer, 21);
    line += u"\u3000\u3000";
    line += english_field(chosen_answer, 21);
    line += mark;
    line += u"\r\n";
    return line;
}

std::u16string result_line_ej(std::int16_t question_no, std::u16string_view prompt, std::u16string_view right_answer,
                              std::u16string_view chosen_answer, std::u16string_view mark)
{
    std::u16string line = number_field(question_no);
    line += english_field(prompt, 16);
    line += u"\u3000\u3000\u3000";
    line += japanese_field(right_answer, 12, 12);
    line += u"\u3000\u3000";
    line += japanese_field(chosen_answer, 12, 12);
    line += mark;
    line += u"\r\n";
    return line;
}

std::u16string with_mark(std::u16string_view marks, std::int16_t question_no, std::u16string_view mark)
{
    const std::size_t n = static_cast<std::size_t>(question_no);
    // With marks "○×○", question 2 and mark "○", this keeps "○", adds the new mark, then takes the
    // rest from index 2. question_no must be 1 or more.
    std::u16string out(marks.substr(0, n - 1));
    out += mark;
    if (marks.size() > n) {
        out += marks.substr(n);
    }
    return out;
}

std::u16string_view mark_at(std::u16string_view marks, std::int16_t question_no)
{
    const std::size_t n = static_cast<std::size_t>(question_no);
    // The sign is tested on question_no itself, since n is unsigned and cannot show it. The view
    // returned points into the caller's marks and must not outlive them.
    if (question_no < 1 || marks.size() < n) {
        return {};
    }
    return marks.substr(n - 1, 1);
}

std::u16string question_line(std::int16_t question_no, std::u16string_view prompt)
{
    return u"問題" + to_decimal(question_no) + u":" + std::u16string(prompt);
}

std::u16string results_header(std::int16_t direction)
{
    const bool ej = direction != 0;
    auto spaces = [](std::size_t n) { return std::u16string(n, ideographic_space); };
    // Both directions add up to 42: the gaps make 29 (2+3+14+4+4+2 for je, 2+3+6+4+8+6 for ej) and
    // the other characters 13.
    return spaces(2) + u"問" + spaces(3) + u"題" + spaces(ej ? 6 : 14) + u"正" + spaces(4) + u"解" +
           spaces(ej ? 8 : 4) + u"あなたの答え" + spaces(ej ? 6 : 2) + u" " + u"正誤";
}

}  // namespace soramina
