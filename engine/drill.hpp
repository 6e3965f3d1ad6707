#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/word_book.hpp"
#include "engine/choices.hpp"
#include "engine/drill_state.hpp"
#include "engine/random_source.hpp"
#include "engine/screen_host.hpp"
#include "engine/settings_store.hpp"

namespace soramina {

enum class VerdictColour { red, green };

// What the answer screen shows for the question just judged.
struct AnswerView {
    std::u16string question_line;
    std::u16string chosen_answer;
    std::u16string right_answer;
    std::u16string reading;
    std::u16string verdict;
    VerdictColour verdict_colour = VerdictColour::red;
};

// What the results screen shows for the run just ended.
struct ResultsView {
    std::u16string caption;
    bool check_ticked = false;
    std::int16_t score = 0;
    std::u16string heading;
    std::u16string score_line;
    std::u16string verdict;
    VerdictColour verdict_colour = VerdictColour::red;
    std::u16string log_text;  // header line, CR LF, then the result lines
};

// A score the results screen keeps, with the record it belongs to, fixed when the
// screen opens: what the pupil does next cannot change whether or where it goes.
struct ScoreToStore {
    ProductInfo volume;  // whose records: the built-in volume's or a book's
    std::int16_t lesson_no = 0;
    std::int16_t direction = 0;
    std::int16_t score = 0;
};

// Told on the results screen when a score that had to be kept could not be saved.
inline constexpr std::u16string_view score_not_saved_text = u"点数を保存できませんでした。先生に知らせてください。";

// Told on the first menu, before any lesson, where the store cannot keep anything
// at all (a browser that refuses its storage).
inline constexpr std::u16string_view store_unavailable_text =
    u"このブラウザーでは点数を保存できません。先生に知らせてください。";

// The drill engine: owns the state, opens and closes screens through the host,
// keeps scores in the store. Screens call its operations from their handlers and
// read and write state() directly.
class Drill {
public:
    Drill(ScreenHost& host, SettingsStore& store, RandomSource& random);

    DrillState& state() { return state_; }
    const DrillState& state() const { return state_; }

    // Volumes: 0 is the built-in one, n the n-th of the teachers' books. Books are
    // offered before start_up; opened, when given, is the book to start with (a file
    // the pupil opened), else the one chosen last time while it is still on offer.
    // With no book offered nothing is read or written.
    void offer_books(std::vector<WordBook> books, std::optional<std::size_t> opened = std::nullopt);
    std::size_t volume_count() const { return books_.size() + 1; }
    std::vector<std::u16string> volume_titles() const;
    std::size_t chosen_volume() const { return chosen_; }
    // Drills that volume from now on and remembers it for the next start; false only
    // when the choice could not be saved (it is made all the same).
    bool choose_volume(std::size_t index);

    // Flow.
    void start_up();
    void start_drill();
    void begin_run();
    void ask_question(std::int16_t n);
    void next_question();
    void show_results();
    void abort_run();
    void return_to_menu(bool ticked);
    void start_retry(bool ticked);
    void start_review(bool ticked);

    // Answers: the question screen sets chosen_answer, then calls judge_answer.
    void judge_answer();

    // Screen contents.
    ChoiceRecord make_choices();
    AnswerView answer_view() const;
    ResultsView results_view() const;
    // The results screen's score is decided as the screen opens, from the run just
    // ended (a review or an abort keeps nothing), and held until it is written: by the
    // host once the screen is on the display, or by the pupil's next step on it,
    // whichever comes first. It is written once; what the pupil does next cannot
    // change whether or where it goes.
    enum class HeldScore { none, saved, not_saved };
    HeldScore save_held_score();
    // Menu rows for a direction, read afresh from the store: the records, then the lines.
    std::vector<std::u16string> read_score_history(std::int16_t direction);
    std::vector<std::u16string> list_lines(const std::vector<std::u16string>& score_history) const;

private:
    void after_answer();
    void append_log_je();
    void append_log_ej();
    void set_mark();
    void open_results();
    std::u16string_view current_lesson_title() const;
    void use_chosen_catalogue();

    DrillState state_;
    ScreenHost& host_;
    SettingsStore& store_;
    RandomSource& random_;
    std::vector<WordBook> books_;
    std::size_t chosen_ = 0;
    std::optional<ScoreToStore> held_score_;
};

// Where the chosen volume is kept: a store application of its own, so the built-in
// volume's records stay exactly as they are. The value is the volume's edition code.
std::u16string chosen_volume_application();
inline constexpr std::u16string_view chosen_volume_section = u"book";
inline constexpr std::u16string_view chosen_volume_key = u"edition";

}  // namespace soramina
