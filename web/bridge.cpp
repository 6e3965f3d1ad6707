// The browser host: the engine's ScreenHost, SettingsStore and Speaker, each a call
// into the page's script (web/page.js), and the page's events back into the engine.
// Every screen's opening work runs here, so the page only draws what it is given.
#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/pronunciation.hpp"
#include "content/utf8.hpp"
#include "content/word_book.hpp"
#include "engine/drill.hpp"
#include "engine/held_keys.hpp"
#include "engine/judging.hpp"
#include "engine/score.hpp"
#include "engine/screen_forms.hpp"
#include "engine/screen_views.hpp"
#include "engine/speaker.hpp"
#include "engine/text.hpp"
#include "web/score_file.hpp"
#include "web/splash.hpp"
#include "web/utf.hpp"

// Calls into the page. Texts go as UTF-8, screen contents as JSON.
EM_JS(void, page_show, (int kind, const char* json), { Module.page.show(kind, JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_close, (int kind), { Module.page.close(kind); });
EM_JS(void, page_set_rows, (const char* json), { Module.page.setRows(JSON.parse(UTF8ToString(json))); });
EM_JS(void, page_select_row, (int row), { Module.page.selectRow(row); });
EM_JS(void, page_end_program, (), { Module.page.endProgram(); });
EM_JS(void, page_results_not_saved, (const char* json), { Module.page.resultsNotSaved(JSON.parse(UTF8ToString(json))); });
EM_JS(char*, page_store_get, (const char* key), {
    var value = Module.page.storeGet(UTF8ToString(key));
    if (value === null || value === undefined) return 0;
    var size = lengthBytesUTF8(value) + 1;
    var out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
EM_JS(int, page_store_save, (const char* key, const char* value),
      { return Module.page.storeSave(UTF8ToString(key), UTF8ToString(value)) ? 1 : 0; });
EM_JS(int, page_store_usable, (), { return Module.page.storeUsable() ? 1 : 0; });
EM_JS(char*, page_speech_reason, (), {
    var value = Module.page.speechReason();
    var size = lengthBytesUTF8(value) + 1;
    var out = _malloc(size);
    stringToUTF8(value, out, size);
    return out;
});
EM_JS(int, page_speech_loading, (), { return Module.page.speechLoading() ? 1 : 0; });
EM_JS(void, page_speak, (const char* text), { Module.page.speak(UTF8ToString(text)); });
EM_JS(void, page_speech_stop, (), { Module.page.speechStop(); });

namespace soramina::web {
namespace {

// Takes over a block allocated by the page's script, copies it and frees it, so the pointer must
// not be used afterwards. Each pointer may be passed in only once.
std::string take_string(char* text)
{
    // Null stands for a missing storage entry, so an absent record and an empty one both reach the
    // engine as empty text.
    if (text == nullptr) {
        return {};
    }
    std::string out(text);
    std::free(text);
    return out;
}

int slot(ScreenKind kind)
{
    return static_cast<int>(kind);
}

// Keys of the browser's storage: one entry per record, so a failed write touches no other.
std::string storage_key(std::u16string_view application, std::u16string_view section, std::u16string_view key)
{
    return utf8::encode(application) + "/" + utf8::encode(section) + "/" + utf8::encode(key);
}

class BrowserStore final : public SettingsStore {
public:
    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override
    {
        return utf8::decode(take_string(page_store_get(storage_key(application, section, key).c_str())));
    }

    bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) override
    {
        return page_store_save(storage_key(application, section, key).c_str(), utf8::encode(value).c_str()) != 0;
    }
};

class BrowserSpeaker final : public Speaker {
public:
    std::u16string unavailable_reason() override { return utf8::decode(take_string(page_speech_reason())); }
    bool loading() override { return page_speech_loading() != 0; }
    void speak(std::u16string_view text) override { page_speak(utf8::encode(text).c_str()); }
    void stop() override { page_speech_stop(); }
};

// A JSON object written field by field.
class Json {
public:
    Json& text(const char* name, std::u16string_view value) { return raw(name, json_string(value)); }
    Json& number(const char* name, int value) { return raw(name, std::to_string(value)); }
    Json& flag(const char* name, bool value) { return raw(name, value ? "true" : "false"); }
    // The value must already be valid JSON, since it goes in unchanged; text() quotes and escapes
    // first. The name is not escaped either, so it has to be a plain literal.
    Json& raw(const char* name, const std::string& value)
    {
        // The opening brace alone makes the size 1, so the first field gets no comma and later
        // ones do.
        out_ += out_.size() > 1 ? "," : "";
        out_ += '"';
        out_ += name;
        out_ += "\":";
        out_ += value;
        return *this;
    }
    // Adds the closing brace to a copy, leaving out_ open, so further fields could still follow.
    std::string done() const { return out_ + "}"; }

private:
    std::string out_ = "{";
};

// A line of fixed-pitch text as runs of characters of one width: [[text, cells per character], ...].
// The page gives each character its cells, so columns line up whatever fonts the device has.
std::string cell_runs(std::u16string_view line)
{
    // Widths 1, 1 and 2 for three characters give two runs: the first two characters with 1, then
    // the third with 2. An empty line gives "[]".
    std::string out = "[";
    std::size_t start = 0;
    while (start < line.size()) {
        const std::size_t width = cp932_char_width(line[start]);
        std::size_t end = start + 1;
        while (end < line.size() && cp932_char_width(line[end]) == width) {
            ++end;
        }
        out += out.size() > 1 ? "," : "";
        out += "[" + json_string(line.substr(start, end - start)) + "," + std::to_string(width) + "]";
        start = end;
    }
    return out + "]";
}

// A file's name without its extension: a book's title when the book names none.
std::u16string file_stem(std::u16string_view name)
{
    const std::size_t dot = name.rfind(u'.');
    return std::u16string(dot == std::u16string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

LessonCatalogue builtin_catalogue()
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    init_lesson_titles(catalogue);
    return catalogue;
}

std::string colour_name(VerdictColour colour)
{
    return colour == VerdictColour::green ? "\"green\"" : "\"red\"";
}

class BrowserHost final : public ScreenHost {
public:
    BrowserHost() : drill_(*this, store_, random_) {}

    Drill& drill() { return drill_; }
    bool is_open(ScreenKind kind) const { return open_[slot(kind)]; }
    void started() { started_ = true; }

    // Marks the screen open and runs its opening work, which gathers the contents and ends in
    // page_show. Opening the modal screen's own kind again is let through rather than held.
    void open_screen(ScreenKind kind, bool modal) override
    {
        // The page cannot wait inside a call as a desktop's local event loop does: while a
        // modal screen is up, later openings wait for it to close and then run in order.
        if (modal_ && kind != *modal_) {
            // The caller gets control back at once although nothing has opened yet, so code after
            // an opening must not rely on the screen being up.
            held_.push_back(kind);
            return;
        }
        open_[slot(kind)] = true;
        if (modal) {
            modal_ = kind;
        }
        switch (kind) {
        case ScreenKind::frmSplash: open_splash(); break;
        case ScreenKind::Menu2: open_menu(); break;
        case ScreenKind::Form1: open_question(); break;
        case ScreenKind::Form3: open_answer(); break;
        case ScreenKind::frmSeiseki: open_results(); break;
        }
    }

    void close_screen(ScreenKind kind) override
    {
        if (!open_[slot(kind)]) {
            return;
        }
        open_[slot(kind)] = false;
        if (kind == ScreenKind::Form3) {
            speaker_.stop();  // "次へ" cuts the word off
        }
        page_close(slot(kind));
        if (modal_ && *modal_ == kind) {
            modal_.reset();
            std::vector<ScreenKind> held;
            held.swap(held_);
            for (ScreenKind next : held) {
                open_screen(next, false);
            }
        }
    }

    // Menu events.
    void menu_selection(int row)
    {
        if (!is_open(ScreenKind::Menu2)) return;
        selected_row_ = row;
        // A negative row means that nothing is selected. It clears selected_row_ but leaves
        // cursor_index_ at the last real row, so that sync_selection can return there.
        if (row >= 0) {
            cursor_index_ = static_cast<std::int16_t>(row);
        }
    }
    void menu_choose()
    {
        if (!is_open(ScreenKind::Menu2) || selected_row_ < 0) return;
        // Rows count from 0 and lessons from 1, so row 0 starts lesson 1. The number is set before
        // start_drill so that the drill begins with the chosen lesson.
        drill_.state().lesson_no = static_cast<std::int16_t>(selected_row_ + 1);
        close_screen(ScreenKind::Menu2);
        drill_.start_drill();
    }
    void menu_list_key(int character)
    {
        if (!is_open(ScreenKind::Menu2)) return;
        if (character == 27) {
            end_program();
        } else if (character == 13) {
            menu_choose();
        }
        // Checked again because Escape (27) or Enter (13) may just have closed the menu. If it is
        // still open, the selection goes back to the cursor row; this also covers Enter pressed
        // with no row selected.
        if (is_open(ScreenKind::Menu2)) {
            sync_selection();
        }
    }
    void menu_list_left()
    {
        if (is_open(ScreenKind::Menu2)) sync_selection();
    }
    void menu_direction(int direction)
    {
        if (!is_open(ScreenKind::Menu2)) return;
        drill_.state().direction = static_cast<std::int16_t>(direction);
        // The histories are kept per direction, so the rows are read again. This leaves no row
        // selected, and menu_choose does nothing until a row is selected again.
        set_list();
    }
    void menu_check(bool ticked)
    {
        // Ticked is stored as -1, not 1, and open_menu compares with exactly -1, so the two must
        // stay in step.
        if (is_open(ScreenKind::Menu2)) drill_.state().check_each = ticked ? -1 : 0;
    }
    // Refills the rows and then restores the selection, which set_list clears. The order matters:
    // syncing first would be undone by the refill.
    void refresh_menu()
    {
        if (!is_open(ScreenKind::Menu2)) return;
        set_list();
        sync_selection();
    }
    void end_program()
    {
        if (!is_open(ScreenKind::Menu2)) return;
        close_screen(ScreenKind::Menu2);
        page_end_program();
    }

    // Question events.
    void choose(int k)
    {
        // The buttons count from 1, the same way open_question reads choice_texts, so k indexes
        // the array directly and entry 0 is not used here.
        if (!is_open(ScreenKind::Form1) || k < 1 || k > choice_button_count) return;
        // Takes the text from the record kept by open_question, so the answer judged is the very
        // one that the page showed on that button.
        drill_.state().chosen_answer = choices_.choice_texts[static_cast<std::size_t>(k)];
        drill_.judge_answer();
    }
    void abort()
    {
        if (is_open(ScreenKind::Form1)) drill_.abort_run();
    }

    // Answer events.
    void next()
    {
        if (!is_open(ScreenKind::Form3)) return;
        // The next screen opens before this one goes away.
        drill_.next_question();
        close_screen(ScreenKind::Form3);
    }
    void speak()
    {
        if (!is_open(ScreenKind::Form3) || !speaker_.unavailable_reason().empty()) return;
        const DrillState& state = drill_.state();
        const auto index = static_cast<std::size_t>(state.question_no - 1);
        const auto& english = state.direction == 0 ? state.words.answer_list : state.words.prompt_list;
        if (index < english.size()) {
            speaker_.speak(spoken_text(english[index]));
        }
    }
    std::string speak_state()
    {
        const std::u16string reason = speaker_.unavailable_reason();
        Json json;
        json.flag("enabled", reason.empty()).flag("loading", speaker_.loading());
        json.text("hint", speak_hint(reason));
        return json.done();
    }

    // Results events: 1 "メニューへ", 2 "再  挑  戦", 3 "間違いのみ".
    void results_button(int button, bool ticked)
    {
        // A button number other than 1, 2 or 3 falls through without effect.
        if (!is_open(ScreenKind::frmSeiseki)) return;
        if (button == 1) {
            drill_.return_to_menu(ticked);
        } else if (button == 2) {
            drill_.start_retry(ticked);
        } else if (button == 3) {
            drill_.start_review(ticked);
        }
    }

    // A teacher's word book from its bytes: 1 it is in use, 0 it cannot be used (its
    // report says why, and what was in use stays), -1 not now (a drill is on). Before the
    // program has started, the book waits for the menu's first opening.
    int open_book(std::string_view bytes, std::u16string_view file_name)
    {
        if (started_ && !is_open(ScreenKind::Menu2)) return -1;
        WordBook book = read_word_book(bytes, file_stem(file_name));
        report_.clear();
        for (const std::u16string& line : word_book_report(book, file_name)) {
            report_ += (report_.empty() ? u"" : u"\n") + line;
        }
        if (!book.usable()) return 0;
        book_title_ = book.title;
        pending_book_ = std::move(book);
        if (is_open(ScreenKind::Menu2)) open_menu();
        return 1;
    }
    int close_book()
    {
        if (started_ && !is_open(ScreenKind::Menu2)) return -1;
        pending_book_.reset();
        book_title_.clear();
        if (drill_.chosen_volume() != 0) {
            (void)drill_.choose_volume(0);
            drill_.offer_books({});
        }
        if (is_open(ScreenKind::Menu2)) open_menu();
        return 1;
    }
    const std::u16string& book_report() const { return report_; }

    // The score file for a teacher: the built-in volume's records, then the book's in use,
    // in sections named after the book's own record file on the desktop.
    std::u16string export_scores()
    {
        std::u16string file = export_score_file(store_, builtin_catalogue());
        if (drill_.chosen_volume() != 0) {
            const std::u16string book = export_score_file(store_, catalogue(), book_group());
            file += !file.empty() && !book.empty() ? u"\n" + book : book;
        }
        return file;
    }
    ImportOutcome import_scores(std::u16string_view file)
    {
        ImportOutcome outcome = import_score_file(store_, builtin_catalogue(), file);
        if (drill_.chosen_volume() != 0) {
            const ImportOutcome book = import_score_file(store_, catalogue(), file, book_group());
            outcome.records += book.records;
            outcome.failed += book.failed;
            for (auto [from, to] :
                 {std::pair{&book.refused, &outcome.refused}, std::pair{&book.skipped, &outcome.skipped},
                  std::pair{&book.repeated, &outcome.repeated}}) {
                to->insert(to->end(), from->begin(), from->end());
            }
        }
        refresh_menu();  // the list shows what was read
        return outcome;
    }

private:
    const LessonCatalogue& catalogue() const { return drill_.state().catalogue; }
    std::u16string book_group() const { return settings_application(catalogue().product_info); }
    std::u16string lesson_title() const
    {
        return catalogue().lesson_titles[static_cast<std::size_t>(drill_.state().lesson_no - 1)];
    }

    void open_splash() { page_show(slot(ScreenKind::frmSplash), splash_json(catalogue().product_info).c_str()); }

    void open_menu()
    {
        // Said on the first menu only, before the first lesson: the results screen
        // tells of every score lost after that.
        bool tell_store_unavailable = false;
        if (pending_book_) {
            // Taken in here, so that the splash before shows the volume it was built with.
            std::vector<WordBook> books;
            books.push_back(std::move(*pending_book_));
            pending_book_.reset();
            drill_.offer_books(std::move(books), 0);
            (void)drill_.choose_volume(1);
        }
        if (!menu_created_) {
            // Once per program run, when the menu is first created.
            menu_created_ = true;
            drill_.state().lesson_no = 1;
            tell_store_unavailable = page_store_usable() == 0;
        }
        const DrillState& state = drill_.state();
        Json json;
        json.text("storeNotice", tell_store_unavailable ? store_unavailable_text : u"");
        json.text("caption", menu_caption(catalogue().product_info.title));
        json.text("subtitle", catalogue().product_info.subtitle);
        json.text("listName", lesson_list_name(book_title_)).text("scoresOrder", menu_summary(u""));
        json.flag("check", state.check_each == -1).number("direction", state.direction == 0 ? 0 : 1);
        // Loading and activation both fill the list from the store; once is enough here.
        // The rows go in before the menu shows, so that showing it lays them out once.
        set_list();
        page_show(slot(ScreenKind::Menu2), json.done().c_str());
        sync_selection();
    }

    void set_list()
    {
        const std::vector<std::u16string> history = drill_.read_score_history(drill_.state().direction);
        const std::vector<std::u16string> lines = drill_.list_lines(history);
        std::string rows = "[";
        for (std::size_t i = 0; i < lines.size(); ++i) {
            rows += i > 0 ? "," : "";
            rows += "{\"cells\":" + cell_runs(lines[i]) + ",\"text\":" + json_string(lines[i]) +
                    ",\"spoken\":" + json_string(spoken_list_line(lines[i])) + "}";
        }
        rows += "]";
        selected_row_ = -1;
        page_set_rows(rows.c_str());
    }

    // Makes selected_row_ and the page follow cursor_index_, after pulling it into the range of
    // rows.
    void sync_selection()
    {
        const int rows = catalogue().lesson_count;
        if (cursor_index_ < 0) cursor_index_ = 0;
        // With 16 lessons the row ends up between 0 and 15. This limit comes after the lower one,
        // so an empty catalogue would give -1, meaning no row.
        if (cursor_index_ > rows - 1) cursor_index_ = static_cast<std::int16_t>(rows - 1);
        selected_row_ = cursor_index_;
        page_select_row(cursor_index_);
    }

    void open_question()
    {
        const DrillState& state = drill_.state();
        choices_ = drill_.make_choices();
        std::string choices = "[";
        for (int k = 1; k <= choice_button_count; ++k) {
            choices += k > 1 ? "," : "";
            choices += json_string(choices_.choice_texts[static_cast<std::size_t>(k)]);
        }
        choices += "]";
        std::string hints = "[";
        for (int k = 1; k <= choice_button_count; ++k) {
            hints += k > 1 ? "," : "";
            hints += json_string(choice_hint(k));
        }
        hints += "]";
        Json json;
        json.text("caption", lesson_title()).text("spokenCaption", spoken_lesson_title(lesson_title()));
        json.text("number", u"問題" + to_decimal(state.question_no) + u":").text("prompt", choices_.question_text);
        json.text("line", question_line(state.question_no, choices_.question_text));
        json.raw("choices", choices).raw("hints", hints).text("blank", blank_spoken);
        json.flag("englishChoices", state.direction == 0);
        page_show(slot(ScreenKind::Form1), json.done().c_str());
    }

    void open_answer()
    {
        const AnswerView view = drill_.answer_view();
        const DrillState& state = drill_.state();
        Json json;
        json.text("number", u"問題" + to_decimal(state.question_no) + u":");
        json.text("prompt", state.words.prompt_list[static_cast<std::size_t>(state.question_no - 1)]);
        json.text("line", view.question_line).text("chosen", view.chosen_answer).text("right", view.right_answer);
        json.text("reading", view.reading)
            .text("verdict", view.verdict)
            .raw("colour", colour_name(view.verdict_colour));
        json.text("summary", answer_summary(view)).flag("englishAnswers", state.direction == 0);
        json.raw("speech", speak_state());
        page_show(slot(ScreenKind::Form3), json.done().c_str());
    }

    void open_results()
    {
        const ResultsView view = drill_.results_view();
        std::string lines = "[";
        std::u16string_view log = view.log_text;
        while (!log.empty()) {
            const std::size_t end = log.find(u"\r\n");
            const std::u16string_view line = log.substr(0, end);
            lines += lines.size() > 1 ? "," : "";
            lines += "{\"cells\":" + cell_runs(line) + ",\"text\":" + json_string(line) + "}";
            log.remove_prefix(end == std::u16string_view::npos ? log.size() : end + 2);
        }
        lines += "]";
        Json json;
        json.text("caption", view.caption).text("spokenCaption", results_spoken_caption(lesson_title()));
        json.flag("check", view.check_ticked).text("heading", view.heading).text("scoreLine", view.score_line);
        json.text("verdict", view.verdict).raw("colour", colour_name(view.verdict_colour));
        json.raw("log", lines).text("summary", results_summary(view, true));
        page_show(slot(ScreenKind::frmSeiseki), json.done().c_str());
        // The page is on show once page_show returns; the score the engine holds for it is
        // written now, and a failure is told on the screen and said with its summary.
        if (drill_.save_held_score() == Drill::HeldScore::not_saved && is_open(ScreenKind::frmSeiseki)) {
            Json failed;
            failed.text("summary", results_summary(view, false)).text("text", score_not_saved_text);
            page_results_not_saved(failed.done().c_str());
        }
    }

    BrowserStore store_;
    BrowserSpeaker speaker_;
    ClockSeededRandom random_;
    Drill drill_;
    std::array<bool, 5> open_{};
    std::optional<ScreenKind> modal_;
    std::vector<ScreenKind> held_;
    bool menu_created_ = false;
    std::int16_t cursor_index_ = 0;
    int selected_row_ = -1;
    ChoiceRecord choices_;
    bool started_ = false;
    std::optional<WordBook> pending_book_;  // given, not yet taken in by the menu
    std::u16string book_title_;             // empty: the built-in volume
    std::u16string report_;                 // the reader's report on the last book given
};

// Set by sm_start, which must run before the other sm_ functions, as they use it without a check.
// It then stays for the life of the page.
BrowserHost* host = nullptr;
std::string returned;  // the last text handed to the page; valid until the next such call

// Made at the first call: a book may be given before the program starts.
BrowserHost& the_host()
{
    if (host == nullptr) {
        host = new BrowserHost();
    }
    return *host;
}

}  // namespace
}  // namespace soramina::web

using soramina::web::host;
using soramina::web::the_host;

extern "C" {

EMSCRIPTEN_KEEPALIVE void sm_start()
{
    static bool started = false;
    if (!started) {
        started = true;
        the_host().started();
        host->drill().start_up();
    }
}
EMSCRIPTEN_KEEPALIVE void sm_splash_close()
{
    host->close_screen(soramina::ScreenKind::frmSplash);
}
EMSCRIPTEN_KEEPALIVE void sm_menu_selection(int row)
{
    host->menu_selection(row);
}
EMSCRIPTEN_KEEPALIVE void sm_menu_choose()
{
    host->menu_choose();
}
EMSCRIPTEN_KEEPALIVE void sm_menu_list_key(int character)
{
    host->menu_list_key(character);
}
EMSCRIPTEN_KEEPALIVE void sm_menu_list_left()
{
    host->menu_list_left();
}
EMSCRIPTEN_KEEPALIVE void sm_menu_direction(int direction)
{
    host->menu_direction(direction);
}
EMSCRIPTEN_KEEPALIVE void sm_menu_check(int ticked)
{
    host->menu_check(ticked != 0);
}
EMSCRIPTEN_KEEPALIVE void sm_menu_exit()
{
    host->end_program();
}
EMSCRIPTEN_KEEPALIVE void sm_menu_refresh()
{
    host->refresh_menu();
}
EMSCRIPTEN_KEEPALIVE void sm_choose(int k)
{
    host->choose(k);
}
EMSCRIPTEN_KEEPALIVE void sm_abort()
{
    host->abort();
}
EMSCRIPTEN_KEEPALIVE void sm_next()
{
    host->next();
}
EMSCRIPTEN_KEEPALIVE void sm_speak()
{
    host->speak();
}
EMSCRIPTEN_KEEPALIVE const char* sm_speak_state()
{
    soramina::web::returned = host->speak_state();
    return soramina::web::returned.c_str();
}
// The keys that keep acting while held, by the names the browser gives them.
EMSCRIPTEN_KEEPALIVE const char* sm_repeating_keys()
{
    using soramina::HeldKey;
    static constexpr std::pair<const char*, HeldKey> dom_keys[] = {
        {"ArrowUp", HeldKey::up},         {"ArrowDown", HeldKey::down}, {"ArrowLeft", HeldKey::left},
        {"ArrowRight", HeldKey::right},   {"Tab", HeldKey::tab},        {"PageUp", HeldKey::page_up},
        {"PageDown", HeldKey::page_down}, {"Home", HeldKey::home},      {"End", HeldKey::end}};
    std::string json = "[";
    for (const auto& [name, key] : dom_keys) {
        if (soramina::repeats_when_held(key)) {
            json += (json.size() > 1 ? ",\"" : "\"") + std::string(name) + "\"";
        }
    }
    soramina::web::returned = json + "]";
    return soramina::web::returned.c_str();
}
EMSCRIPTEN_KEEPALIVE void sm_results(int button, int ticked)
{
    host->results_button(button, ticked != 0);
}

// The score file for a teacher: the desktop's INI text.
EMSCRIPTEN_KEEPALIVE const char* sm_export_scores()
{
    soramina::web::returned = soramina::utf8::encode(host->export_scores());
    return soramina::web::returned.c_str();
}
// The file's bytes with their length: a NUL in it is a character like any other.
// Returns what the page tells the teacher.
EMSCRIPTEN_KEEPALIVE const char* sm_import_scores(const char* file, int length)
{
    // A file chosen on the menu may arrive once a lesson has begun: it waits for the menu.
    if (!host->is_open(soramina::ScreenKind::Menu2)) {
        soramina::web::returned = soramina::utf8::encode(soramina::web::import_during_lesson_text);
        return soramina::web::returned.c_str();
    }
    const auto outcome =
        host->import_scores(soramina::utf8::decode(std::string_view(file, static_cast<std::size_t>(length))));
    soramina::web::returned = soramina::utf8::encode(soramina::web::import_message(outcome));
    return soramina::web::returned.c_str();
}

// A teacher's word book, its bytes as they came (length bytes at bytes) and its file's name.
EMSCRIPTEN_KEEPALIVE int sm_book_open(const char* bytes, int length, const char* name)
{
    return the_host().open_book(std::string_view(bytes, static_cast<std::size_t>(std::max(length, 0))),
                                soramina::utf8::decode(name));
}
EMSCRIPTEN_KEEPALIVE int sm_book_close()
{
    return the_host().close_book();
}
// The reader's report on the last book given, one line per problem.
EMSCRIPTEN_KEEPALIVE const char* sm_book_report()
{
    soramina::web::returned = soramina::utf8::encode(the_host().book_report());
    return soramina::web::returned.c_str();
}

}  // extern "C"
