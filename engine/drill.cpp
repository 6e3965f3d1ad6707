/*
 * Runs a vocabulary drill from volume choice to results, keeping its progress in state_ and
 * driving the screens through host_. A drill loads words, then asks, judges and logs one question
 * at a time until the numbers run past the list. A finished or aborted run opens the results
 * screen, and a qualifying score is held there until the user leaves it. Retry and review then
 * rerun the same loaded words, with marks from earlier answers deciding what a review asks.
 */
#include "engine/drill.hpp"

#include "engine/judging.hpp"
#include "engine/score.hpp"
#include "engine/text.hpp"

namespace soramina {

Drill::Drill(ScreenHost& host, SettingsStore& store, RandomSource& random) : host_(host), store_(store), random_(random)
{
}

// Built from a fresh built-in catalogue rather than state_.catalogue, so the remembered choice is
// found under the same name whichever volume is in use.
std::u16string chosen_volume_application()
{
    LessonCatalogue builtin;
    init_product_info(builtin);
    return settings_application(builtin.product_info) + u"-choice";
}

// Sets chosen_, where 0 is the built-in volume and n is books_[n - 1]. The catalogue in state_ is
// not touched here; start_up or choose_volume brings it into line.
void Drill::offer_books(std::vector<WordBook> books, std::optional<std::size_t> opened)
{
    books_ = std::move(books);
    chosen_ = 0;
    if (books_.empty()) {
        return;
    }
    if (opened && *opened < books_.size()) {
        chosen_ = *opened + 1;
    } else {
        const std::u16string remembered = store_.get_setting(chosen_volume_application(), chosen_volume_section,
                                                             chosen_volume_key);
        // The loop runs on after a match, so of several books with the same edition code the last
        // is chosen. With no match chosen_ stays 0.
        for (std::size_t i = 0; i < books_.size(); ++i) {
            if (!remembered.empty() && books_[i].catalogue.product_info.edition_code == remembered) {
                chosen_ = i + 1;
            }
        }
    }
}

// The order matches the index choose_volume takes: the built-in volume at 0, then the books.
std::vector<std::u16string> Drill::volume_titles() const
{
    LessonCatalogue builtin;
    init_product_info(builtin);
    std::vector<std::u16string> titles{builtin.product_info.subtitle};
    for (const WordBook& book : books_) {
        titles.push_back(book.title);
    }
    return titles;
}

// An index out of range changes nothing and still returns true. Otherwise the volume is in use
// from here on even when false is returned, which tells just that the choice could not be stored.
bool Drill::choose_volume(std::size_t index)
{
    if (index >= volume_count()) {
        return true;
    }
    chosen_ = index;
    use_chosen_catalogue();
    return store_.save_setting(chosen_volume_application(), chosen_volume_section, chosen_volume_key,
                               state_.catalogue.product_info.edition_code);
}

void Drill::use_chosen_catalogue()
{
    if (chosen_ == 0) {
        init_product_info(state_.catalogue);
        init_lesson_titles(state_.catalogue);
    } else {
        // A copy, so state_.catalogue does not depend on books_ afterwards.
        state_.catalogue = books_[chosen_ - 1].catalogue;
    }
}

void Drill::start_up()
{
    use_chosen_catalogue();
    host_.open_screen(ScreenKind::frmSplash, true);
    state_.check_each = 0;
    state_.direction = 0;
    host_.open_screen(ScreenKind::Menu2, false);
}

void Drill::start_drill()
{
    if (chosen_ == 0) {
        load_word_list(state_.words, state_.lesson_no);
    } else if (const auto& lessons = books_[chosen_ - 1].lessons;
               state_.lesson_no >= 1 && static_cast<std::size_t>(state_.lesson_no) <= lessons.size()) {
        // Copied because swap_lists below works in place; the book's own list must keep its loaded
        // order for the next drill. A lesson number outside the book leaves the words as they
        // were.
        state_.words = lessons[static_cast<std::size_t>(state_.lesson_no - 1)];
    }
    if (state_.direction == 1) {
        swap_lists(state_.words);
    }
    // Cleared here and not in begin_run, since a review needs the marks of the run before it.
    state_.marks.clear();
    begin_run();
}

// Shared by first run, retry and review. run_complete starts at -1 and becomes 0 in abort_run, so
// a run that reaches its end still holds -1 when the results open.
void Drill::begin_run()
{
    state_.run_complete = -1;
    state_.correct_count = 0;
    state_.wrong_count = 0;
    ask_question(1);
}

// Opens question n, or in a review (drill_mode 1) the first one from n on not marked right. With
// three words marked right, wrong, right, a review skips 1 and asks 2; next_question then skips 3,
// reaches 4 and shows the results.
void Drill::ask_question(std::int16_t n)
{
    state_.question_no = n;
    for (;;) {
        if (state_.question_no > state_.words.word_count) {
            show_results();
            return;
        }
        if (state_.drill_mode == 1) {
            if (mark_at(state_.marks, state_.question_no) == mark_right) {
                ++state_.question_no;
                continue;
            }
            // Records that the review had something to ask; results_view relies on it to tell an
            // empty review from a scored one.
            state_.review_asked = -1;
        }
        host_.open_screen(ScreenKind::Form1, false);
        return;
    }
}

void Drill::next_question()
{
    ++state_.question_no;
    ask_question(state_.question_no);
}

void Drill::show_results()
{
    open_results();
}

void Drill::abort_run()
{
    host_.close_screen(ScreenKind::Form1);
    state_.run_complete = 0;
    open_results();
}

void Drill::open_results()
{
    // A score still held is the screen before's: it goes first.
    (void)save_held_score();
    held_score_ = std::nullopt;
    // The lesson, direction and score are fixed now, because a retry or review resets the counts
    // in begin_run.
    if (score_qualifies(state_.drill_mode, state_.run_complete)) {
        held_score_ = ScoreToStore{state_.catalogue.product_info, state_.lesson_no, state_.direction,
                                   compute_score(state_.correct_count, state_.wrong_count)};
    }
    host_.open_screen(ScreenKind::frmSeiseki, false);
}

// Writes the held score, if there is one, and reports the outcome.
Drill::HeldScore Drill::save_held_score()
{
    if (!held_score_) {
        return HeldScore::none;
    }
    const ScoreToStore entry = *held_score_;
    // Emptied before the write, so a score is tried once: a second call returns none, even after a
    // failed save.
    held_score_ = std::nullopt;
    return save_score(store_, entry.volume, entry.lesson_no, direction_suffix(entry.direction), entry.score)
               ? HeldScore::saved
               : HeldScore::not_saved;
}

// Resets the mode and log that start_drill leaves alone, so the next drill begins as an ordinary
// run with an empty log.
void Drill::return_to_menu(bool ticked)
{
    (void)save_held_score();
    state_.drill_mode = 0;
    state_.result_log.clear();
    state_.check_each = ticked ? -1 : 0;
    host_.close_screen(ScreenKind::frmSeiseki);
    host_.open_screen(ScreenKind::Menu2, false);
}

// Asks every word again in the order already loaded; words are not reloaded, so swapped sides stay
// swapped.
void Drill::start_retry(bool ticked)
{
    (void)save_held_score();
    state_.drill_mode = 2;
    state_.check_each = ticked ? -1 : 0;
    state_.result_log.clear();
    host_.close_screen(ScreenKind::frmSeiseki);
    begin_run();
}

void Drill::start_review(bool ticked)
{
    (void)save_held_score();
    state_.drill_mode = 1;
    // Must be 0 before begin_run, which may go straight to the results when every word is marked
    // right.
    state_.review_asked = 0;
    state_.check_each = ticked ? -1 : 0;
    state_.result_log.clear();
    host_.close_screen(ScreenKind::frmSeiseki);
    begin_run();
}

// Needs question_no within 1..word_count and chosen_answer already set. answer_list holds the side
// being asked for, as start_drill has swapped it if needed.
void Drill::judge_answer()
{
    const std::u16string& right_answer = state_.words.answer_list[state_.question_no - 1];
    if (is_right_answer(state_.chosen_answer, right_answer)) {
        state_.last_mark = mark_right;
        ++state_.correct_count;
    } else {
        state_.last_mark = mark_wrong;
        ++state_.wrong_count;
    }
    host_.close_screen(ScreenKind::Form1);
    after_answer();
}

// Logging comes first because next_question moves question_no on and may open the results, which
// show the log.
void Drill::after_answer()
{
    if (state_.direction != 0) {
        append_log_ej();
    } else {
        append_log_je();
    }
    if (state_.check_each == -1) {
        host_.open_screen(ScreenKind::Form3, false);
    } else {
        next_question();
    }
}

void Drill::append_log_je()
{
    const std::size_t i = static_cast<std::size_t>(state_.question_no - 1);
    state_.result_log += result_line_je(state_.question_no, state_.words.prompt_list[i], state_.words.answer_list[i],
                                        state_.chosen_answer, state_.last_mark);
    set_mark();
}

void Drill::append_log_ej()
{
    const std::size_t i = static_cast<std::size_t>(state_.question_no - 1);
    state_.result_log += result_line_ej(state_.question_no, state_.words.prompt_list[i], state_.words.answer_list[i],
                                        state_.chosen_answer, state_.last_mark);
    set_mark();
}

// Overwrites the question's earlier mark, so a word put right in one review is skipped by the
// next.
void Drill::set_mark()
{
    state_.marks = with_mark(state_.marks, state_.question_no, state_.last_mark);
}

ChoiceRecord Drill::make_choices()
{
    // The qualifier is needed: a plain make_choices would find this member, which takes no
    // arguments.
    return soramina::make_choices(state_.words, state_.question_no, random_);
}

AnswerView Drill::answer_view() const
{
    const std::size_t i = static_cast<std::size_t>(state_.question_no - 1);
    AnswerView view;
    view.question_line = question_line(state_.question_no, state_.words.prompt_list[i]);
    view.chosen_answer = state_.chosen_answer;
    view.right_answer = state_.words.answer_list[i];
    view.reading = state_.words.reading_list[i];
    if (state_.last_mark == mark_right) {
        view.verdict = u"正解です！";
        view.verdict_colour = VerdictColour::green;
    } else {
        view.verdict = u"不正解です！";
        view.verdict_colour = VerdictColour::red;
    }
    return view;
}

// Computes the score afresh from the counts, so it works for runs whose score is not held, such as
// aborted ones.
ResultsView Drill::results_view() const
{
    const std::u16string_view title = current_lesson_title();
    ResultsView view;
    view.caption = u"成績 : " + std::u16string(title);
    view.check_ticked = state_.check_each == -1;
    view.score = compute_score(state_.correct_count, state_.wrong_count);
    view.heading = state_.catalogue.product_info.subtitle + u"\u3000\u3000" + std::u16string(title);
    // The other branch is a review that asked nothing. Its counts are both 0, so it shows no score
    // and reports all words correct instead of a pass or fail.
    if (state_.review_asked != 0 || state_.drill_mode != 1) {
        view.score_line = u"得点：\u3000" + to_decimal(view.score) + u" 点";
        if (passes(view.score)) {
            view.verdict = u"合格です！";
            view.verdict_colour = VerdictColour::green;
        } else {
            view.verdict = u"不合格です！";
            view.verdict_colour = VerdictColour::red;
        }
    } else {
        view.score_line = u"得点：\u3000";
        view.verdict = u"すべて正解しています。";
        view.verdict_colour = VerdictColour::green;
    }
    view.log_text = results_header(state_.direction) + u"\r\n" + state_.result_log;
    return view;
}

std::vector<std::u16string> Drill::read_score_history(std::int16_t direction)
{
    return soramina::read_score_history(store_, state_.catalogue, direction);
}

std::vector<std::u16string> Drill::list_lines(const std::vector<std::u16string>& score_history) const
{
    std::vector<std::u16string> lines;
    lines.reserve(state_.catalogue.lesson_titles.size());
    for (std::size_t i = 0; i < state_.catalogue.lesson_titles.size(); ++i) {
        // A history shorter than the lesson list gives the remaining lessons an empty record.
        const std::u16string_view record = i < score_history.size() ? score_history[i] : std::u16string_view{};
        lines.push_back(format_list_line(state_.catalogue.lesson_titles[i], record));
    }
    return lines;
}

// Needs lesson_no between 1 and the number of titles. The view points into state_.catalogue, so it
// must not be kept across a change of volume.
std::u16string_view Drill::current_lesson_title() const
{
    return state_.catalogue.lesson_titles[static_cast<std::size_t>(state_.lesson_no - 1)];
}

}  // namespace soramina
