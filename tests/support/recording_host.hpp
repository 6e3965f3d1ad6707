#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/drill.hpp"
#include "engine/screen_host.hpp"

namespace soramina::testing {

inline const char* screen_name(ScreenKind kind)
{
    switch (kind) {
    case ScreenKind::frmSplash: return "frmSplash";
    case ScreenKind::Menu2: return "Menu2";
    case ScreenKind::Form1: return "Form1";
    case ScreenKind::Form3: return "Form3";
    case ScreenKind::frmSeiseki: return "frmSeiseki";
    }
    return "?";
}

// A ScreenHost without windows: it records every opening and closing, does each
// screen's opening and closing work the way the real screens do, and offers the
// pupil's actions (choose, abort, next, the results buttons) to tests.
class RecordingHost final : public ScreenHost {
public:
    void attach(Drill& drill) { drill_ = &drill; }

    void open_screen(ScreenKind kind, bool modal) override
    {
        run_pending_write();
        events.push_back(std::string("open ") + screen_name(kind) + (modal ? " modal" : ""));
        if (modal) {
            // The modal splash is shown and closed again before the call returns.
            if (during_modal) {
                during_modal();
            }
            events.push_back(std::string("close ") + screen_name(kind));
            return;
        }
        open.push_back(kind);
        switch (kind) {
        case ScreenKind::Form1:
            choices = drill_->make_choices();
            asked.push_back(drill_->state().question_no);
            break;
        case ScreenKind::Form3: answer_shown = drill_->answer_view(); break;
        case ScreenKind::frmSeiseki:
            results = drill_->results_view();
            switch (write) {
            case WriteMoment::at_opening: note_save(drill_->save_held_score()); break;
            case WriteMoment::later:
                // As a host that first paints the screen: written at the host's next call.
                pending_write_ = [this] { note_save(drill_->save_held_score()); };
                break;
            case WriteMoment::never: break;
            }
            break;
        default: break;
        }
    }

    void close_screen(ScreenKind kind) override
    {
        run_pending_write();
        events.push_back(std::string("close ") + screen_name(kind));
        const auto found = std::find(open.begin(), open.end(), kind);
        if (found == open.end()) {
            throw std::logic_error(std::string("closing a screen that is not open: ") + screen_name(kind));
        }
        open.erase(found);
    }

    // The results screen's write, if it waits, done now.
    void run_pending_write()
    {
        if (pending_write_) {
            const std::function<void()> write = std::move(pending_write_);
            pending_write_ = nullptr;
            write();
        }
    }

    bool is_open(ScreenKind kind) const { return std::find(open.begin(), open.end(), kind) != open.end(); }

    // The one screen open between transitions.
    ScreenKind current() const
    {
        if (open.size() != 1) {
            throw std::logic_error("expected exactly one open screen, found " + std::to_string(open.size()));
        }
        return open.front();
    }

    // Clicks choice button k (1..10) of the open question screen.
    void choose(int k)
    {
        require(ScreenKind::Form1);
        drill_->state().chosen_answer = choices.choice_texts.at(static_cast<std::size_t>(k));
        drill_->judge_answer();
    }

    // The button that shows the right answer, or one that does not.
    int right_button() const { return find_button(true); }
    int wrong_button() const { return find_button(false); }

    void answer(bool right) { choose(right ? right_button() : wrong_button()); }

    // Answers the current question, and clicks "次へ" when the answer screen follows.
    void answer_through(bool right)
    {
        answer(right);
        if (is_open(ScreenKind::Form3)) {
            next();
        }
    }

    void abort()
    {
        require(ScreenKind::Form1);
        drill_->abort_run();
    }

    // "次へ" of the answer screen: the next screen opens before this one closes.
    void next()
    {
        require(ScreenKind::Form3);
        drill_->next_question();
        close_screen(ScreenKind::Form3);
    }

    void to_menu(bool ticked)
    {
        require(ScreenKind::frmSeiseki);
        drill_->return_to_menu(ticked);
    }
    void retry(bool ticked)
    {
        require(ScreenKind::frmSeiseki);
        drill_->start_retry(ticked);
    }
    void review(bool ticked)
    {
        require(ScreenKind::frmSeiseki);
        drill_->start_review(ticked);
    }

    std::vector<std::string> events;
    std::vector<ScreenKind> open;
    ChoiceRecord choices;
    std::optional<AnswerView> answer_shown;
    std::optional<ResultsView> results;
    // What the last results screen's save reported (true also when nothing was to be stored).
    std::optional<bool> score_saved;
    std::vector<int> asked;              // question_no of every question screen opened
    std::function<void()> during_modal;  // runs while a modal screen is open
    // When the host asks the engine to write the results screen's score: while the
    // screen opens; at the host's next opening or closing, as a host that first paints
    // the screen does; or never, leaving it to the pupil's next step.
    enum class WriteMoment { at_opening, later, never };
    WriteMoment write = WriteMoment::at_opening;

private:
    void note_save(Drill::HeldScore outcome) { score_saved = outcome != Drill::HeldScore::not_saved; }

    void require(ScreenKind kind) const
    {
        if (!is_open(kind)) {
            throw std::logic_error(std::string("screen not open: ") + screen_name(kind));
        }
    }

    int find_button(bool right) const
    {
        const DrillState& s = drill_->state();
        const std::u16string& right_answer = s.words.answer_list.at(static_cast<std::size_t>(s.question_no - 1));
        for (int k = 1; k <= choice_button_count; ++k) {
            if ((choices.choice_texts[static_cast<std::size_t>(k)] == right_answer) == right) {
                return k;
            }
        }
        throw std::logic_error("no such button");
    }

    Drill* drill_ = nullptr;
    std::function<void()> pending_write_;
};

}  // namespace soramina::testing
