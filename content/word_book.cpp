/*
 * Reads a word book, a table of lessons and words saved as separated text, into a WordBook and
 * words a report on it. Reader decodes the bytes, takes the "#" lines at the top, settles the
 * separator and the columns, and then adds the rows one by one to its own list of lessons. Trouble
 * is collected as problems with line numbers instead of stopping the reading, so that one pass can
 * report many of them; a single fatal one makes the book unusable. Duplicates are looked for after
 * the last row, and only then are the word lists moved into the book.
 */
#include "content/word_book.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <utility>

#include "content/cp932_width.hpp"

namespace soramina {
namespace {

// The values index column_names, columns_, labels_ and default_labels, so the order here must
// match theirs; column_kinds is the number of columns.
enum Column { lesson_col, english_col, japanese_col, reading_col, column_kinds };

// The names a header row may give each column, compared after trimming and with
// ASCII letters in lower case.
const std::array<std::vector<std::u16string_view>, column_kinds> column_names = {{
    {u"課", u"レッスン", u"lesson", u"unit"},
    {u"英語", u"単語", u"english", u"word", u"term"},
    {u"日本語", u"意味", u"japanese", u"meaning", u"definition"},
    {u"読み", u"読み方", u"reading", u"pronunciation"},
}};

// How a problem names a column when the book has no header row.
constexpr std::array<std::u16string_view, column_kinds> default_labels = {u"課", u"英語", u"日本語", u"読み"};

bool is_blank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// The result is a view into the caller's text and lives no longer than that text does.
std::u16string_view trim(std::u16string_view text)
{
    std::size_t first = 0;
    while (first < text.size() && is_blank(text[first])) {
        ++first;
    }
    std::size_t last = text.size();
    while (last > first && is_blank(text[last - 1])) {
        --last;
    }
    return text.substr(first, last - first);
}

std::u16string lower_ascii(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
    }
    return out;
}

// For zero and above; the loop runs at least once, so 0 gives "0".
std::u16string decimal(int value)
{
    std::u16string out;
    do {
        out.insert(out.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value > 0);
    return out;
}

// The longest prefix within max_bytes, never ending between the halves of a pair.
std::u16string_view cut_to_bytes(std::u16string_view text, std::size_t max_bytes)
{
    std::size_t n = cp932_prefix(text, max_bytes).size();
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n;
    }
    return text.substr(0, n);
}

// Counts UTF-16 units. If the limit falls between the halves of a pair, the high half is left out
// as well, so the result can be one unit shorter than the limit.
std::u16string_view cut_to_chars(std::u16string_view text, std::size_t max_chars)
{
    std::size_t n = std::min(text.size(), max_chars);
    if (n > 0 && n < text.size() && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) {
        --n;
    }
    return text.substr(0, n);
}

bool has_surrogate(std::u16string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
}

// One row, reused for every row of the book. Its cells are views into Reader's text_ or into
// owned. owned is a deque because adding to it never moves the strings already there; in a growing
// vector, the views of short strings would be left dangling.
struct Row {
    int line = 0;
    std::vector<std::u16string_view> cells;
    std::deque<std::u16string> owned;  // cells whose quotes were undone
};

// Reads one book and is used once, since nothing resets its fields. It holds the book by reference
// and the file stem as a view, so both must outlive it.
class Reader {
public:
    Reader(WordBook& book, std::u16string_view file_stem) : book_(book), file_stem_(file_stem) {}

    void read(std::string_view bytes);

private:
    void problem(int line, bool fatal, std::u16string message)
    {
        book_.problems.push_back({line, fatal, std::move(message)});
    }

    std::size_t read_header_lines(std::size_t pos);
    void read_header_line(std::u16string_view line_text);
    char16_t separator_of_first_row(std::size_t pos) const;
    bool next_row(std::size_t& pos, char16_t separator, Row& row);
    void set_title();
    bool detect_header(const Row& row);
    void add_row(const Row& row);
    std::optional<std::u16string> clean_cell(const Row& row, int column);
    int lesson_for(const std::u16string& name, int line, bool tell_cut = true);
    void find_duplicates();
    void build_catalogue();

    WordBook& book_;
    std::u16string_view file_stem_;
    std::u16string text_;
    int line_ = 1;  // line of text_ at the reading position

    std::optional<std::u16string> title_;
    int title_line_ = 0;
    // Set by a "#separator:" line; while it is empty, the separator is judged from the first row.
    std::optional<char16_t> separator_;

    // Cell index of each column counted from 0, or -1 when the book has no such column. Without a
    // header row the lesson column stays at -1.
    std::array<int, column_kinds> columns_ = {-1, -1, -1, -1};
    // Counted from 0: "#tags column:3" puts a 2 here. Used only for books without a header row.
    std::vector<int> ignored_columns_;
    // How messages name the columns: in the header row's own words where it has the column,
    // otherwise the default label.
    std::array<std::u16string, column_kinds> labels_;
    bool has_header_ = false;
    bool told_extra_columns_ = false;
    bool told_too_many_lessons_ = false;

    // lines runs parallel to the lists in words: entry i of each belongs to the same word, so they
    // must grow together. key is what rows are matched by, so two long names that are cut to the
    // same shown name still make two lessons.
    struct Lesson {
        std::u16string key;   // the lesson cell as written
        std::u16string name;  // as shown
        WordList words;
        std::vector<int> lines;  // of each word
        bool told_too_many = false;
    };
    std::vector<Lesson> lessons_;
    // Gives positions instead of pointers, because lessons_ moves its elements when it grows.
    std::map<std::u16string, int> lesson_index_;
    int current_lesson_ = -1;
};

// Returns where the first row begins and leaves line_ at that row's line, from which next_row goes
// on counting. Only lines before the first row are treated this way; a later row that starts with
// "#" is an ordinary row.
std::size_t Reader::read_header_lines(std::size_t pos)
{
    // "#name:value" lines and blank lines before the first row; a "#" line without a
    // colon is a comment.
    while (pos < text_.size()) {
        std::size_t end = text_.find(u'\n', pos);
        if (end == std::u16string::npos) {
            end = text_.size();
        }
        std::u16string_view line_text(text_.data() + pos, end - pos);
        if (!line_text.empty() && line_text.back() == u'\r') {
            line_text.remove_suffix(1);
        }
        const std::u16string_view content = trim(line_text);
        if (!content.empty() && content.front() != u'#') {
            return pos;
        }
        if (!content.empty()) {
            read_header_line(content.substr(1));
        }
        // The last line may have no line end, and pos must then stop at the end of the text
        // instead of one past it.
        pos = end < text_.size() ? end + 1 : end;
        ++line_;
    }
    return pos;
}

void Reader::read_header_line(std::u16string_view line_text)
{
    const std::size_t colon = line_text.find_first_of(u":：");
    if (colon == std::u16string_view::npos) {
        return;
    }
    const std::u16string name = lower_ascii(trim(line_text.substr(0, colon)));
    std::u16string_view value = line_text.substr(colon + 1);
    // A spreadsheet saves the line as a row: the empty cells after it come as separators.
    while (!value.empty() && (is_blank(value.back()) || value.back() == u',' || value.back() == u';')) {
        value.remove_suffix(1);
    }
    value = trim(value);
    if (name == u"title" || name == u"書名") {
        title_ = std::u16string(value);
        title_line_ = line_;
    } else if (name.ends_with(u" column")) {
        // A flashcard export's "#tags column:3" and the like: that column is not a word's.
        int n = 0;
        for (const char16_t c : value) {
            // The limit is tested before the next digit is added, so n stays at 10009 or below and
            // cannot overflow. Anything but digits drops the whole line without a problem, and an
            // empty value leaves n at 0, which sets no column aside.
            if (c < u'0' || c > u'9' || n > 1000) {
                return;
            }
            n = n * 10 + (c - u'0');
        }
        if (n > 0) {
            ignored_columns_.push_back(n - 1);
        }
    } else if (name == u"separator") {
        const std::u16string v = lower_ascii(value);
        if (v == u"tab" || v == u"\t") {
            separator_ = u'\t';
        } else if (v == u"comma" || v == u",") {
            separator_ = u',';
        } else if (v == u"semicolon" || v == u";") {
            separator_ = u';';
        } else {
            // Reading goes on after this, with separator_ left as it was, so that the rows can
            // still be checked.
            problem(line_, true,
                    u"#separator: の「" + std::u16string(value) + u"」は使えません（tab、comma、semicolon のどれか）");
        }
    }
}

// Tab when the first row has one (a spreadsheet's "Unicode text"), else the more
// frequent of semicolon and comma; quoted text does not count.
char16_t Reader::separator_of_first_row(std::size_t pos) const
{
    std::size_t tabs = 0;
    std::size_t commas = 0;
    std::size_t semicolons = 0;
    bool quoted = false;
    for (std::size_t i = pos; i < text_.size(); ++i) {
        const char16_t c = text_[i];
        if (c == u'"') {
            // A doubled quote flips the state twice and so changes nothing.
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            break;
        } else if (!quoted) {
            tabs += c == u'\t';
            commas += c == u',';
            semicolons += c == u';';
        }
    }
    if (tabs > 0) {
        return u'\t';
    }
    // "a;b;c,d" has two semicolons and one comma and gives the semicolon. A tie, or a row with
    // neither, gives the comma.
    return semicolons > commas ? u';' : u',';
}

// Rows as spreadsheets write them: a cell that starts with a quote runs to the next
// lone quote, holding separators and line breaks, "" standing for one quote. Cells are
// views of the text, or of the row's own copies where quotes had to be undone. False
// at the end of the text, or when a quote is never closed.
bool Reader::next_row(std::size_t& i, char16_t separator, Row& row)
{
    row.cells.clear();
    row.owned.clear();
    const std::size_t n = text_.size();
    const std::u16string_view text(text_);
    const auto ends_cell = [&](char16_t c) { return c == separator || c == u'\r' || c == u'\n'; };
    if (i >= n) {
        return false;
    }
    // Taken before any cell is read, so a row with line breaks inside quotes is reported at the
    // line it begins on.
    row.line = line_;
    for (;;) {
        if (i < n && text[i] == u'"') {
            // Quoted: up to the lone closing quote; whatever follows it up to the separator is kept too.
            std::size_t from = i + 1;
            // Stays null as long as the cell can be a plain view of the text. Once it is set,
            // every further part of the cell must be appended to it.
            std::u16string* copy = nullptr;
            for (;;) {
                const std::size_t quote = text.find(u'"', from);
                if (quote == std::u16string_view::npos) {
                    problem(row.line, true, u"引用符「\"」が閉じられていません");
                    // Moving to the end makes this the last row; the rows before it stay in the
                    // book.
                    i = n;
                    return false;
                }
                // Line breaks inside quotes do not end the row but still count as lines. Each
                // stretch between two quotes is counted once, and CR LF counts once through its
                // LF.
                line_ += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(from),
                                                     text.begin() + static_cast<std::ptrdiff_t>(quote), u'\n'));
                // For "a""b" in the text, the first stretch a and one quote go into the copy, and
                // reading resumes two places on, behind the doubled quote. The next quote is a
                // lone one, so b is appended and the cell is a"b.
                const bool escaped = quote + 1 < n && text[quote + 1] == u'"';
                if (escaped || copy != nullptr) {
                    if (copy == nullptr) {
                        copy = &row.owned.emplace_back();
                    }
                    copy->append(text.substr(from, quote - from));
                }
                if (escaped) {
                    copy->push_back(u'"');
                    from = quote + 2;
                    continue;
                }
                std::size_t after = quote + 1;
                std::size_t stop = after;
                while (stop < n && !ends_cell(text[stop])) {
                    ++stop;
                }
                // Text after the closing quote cannot be part of one view together with the quoted
                // text, so the cell needs a copy even without doubled quotes: "ab"c gives abc.
                if (stop > after && copy == nullptr) {
                    copy = &row.owned.emplace_back(text.substr(from, quote - from));
                }
                if (copy != nullptr) {
                    copy->append(text.substr(after, stop - after));
                    row.cells.emplace_back(*copy);
                } else {
                    row.cells.push_back(text.substr(from, quote - from));
                }
                i = stop;
                break;
            }
        } else {
            std::size_t stop = i;
            while (stop < n && !ends_cell(text[stop])) {
                ++stop;
            }
            row.cells.push_back(text.substr(i, stop - i));
            i = stop;
        }
        // After a separator the loop reads one more cell, even at the end of the text, where that
        // cell is empty.
        if (i < n && text[i] == separator) {
            ++i;
            continue;
        }
        if (i < n) {
            i += (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') ? 2 : 1;
            ++line_;
        }
        break;
    }
    // Empty cells at the end are dropped, so a blank row, or one of separators alone, comes back
    // with no cells but still as true. Readers of a row must therefore expect it to be shorter
    // than the columns they look for.
    while (!row.cells.empty() && trim(row.cells.back()).empty()) {
        row.cells.pop_back();
    }
    return true;
}

// Takes the "#title:" line or, when that is missing or blank, the file's name. It has to run after
// the header lines have been read and before the rows, because a book without a lesson column
// names its lesson by book_.title.
void Reader::set_title()
{
    std::u16string title = title_ && !trim(*title_).empty() ? *title_ : std::u16string(trim(file_stem_));
    const int line = title_ && !trim(*title_).empty() ? title_line_ : 0;
    for (char16_t& c : title) {
        if (c < 0x20) {
            c = u' ';
        }
    }
    if (cp932_byte_length(title) > word_book_title_bytes) {
        title = std::u16string(cut_to_bytes(title, word_book_title_bytes));
        problem(line, false, u"書名が長いので「" + title + u"」までにしました（全角18文字まで）");
    }
    book_.title = std::move(title);
}

// A header row names at least the English and the Japanese column; anything less is
// a word ("lesson", "word" and "English" are words too).
bool Reader::detect_header(const Row& row)
{
    std::array<int, column_kinds> found = {-1, -1, -1, -1};
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
        const std::u16string name = lower_ascii(trim(row.cells[i]));
        for (int kind = 0; kind < column_kinds; ++kind) {
            const auto& names = column_names[static_cast<std::size_t>(kind)];
            if (found[static_cast<std::size_t>(kind)] < 0 &&
                std::find(names.begin(), names.end(), name) != names.end()) {
                found[static_cast<std::size_t>(kind)] = static_cast<int>(i);
                break;
            }
        }
    }
    if (found[english_col] < 0 || found[japanese_col] < 0) {
        return false;
    }
    columns_ = found;
    for (int kind = 0; kind < column_kinds; ++kind) {
        const int at = found[static_cast<std::size_t>(kind)];
        if (at >= 0) {
            labels_[static_cast<std::size_t>(kind)] = std::u16string(trim(row.cells[static_cast<std::size_t>(at)]));
        }
    }
    return true;
}

// The cell of one column, trimmed, line breaks made spaces and cut to the width the
// screens show; nullopt when the book has no such column.
std::optional<std::u16string> Reader::clean_cell(const Row& row, int column)
{
    const int at = columns_[static_cast<std::size_t>(column)];
    if (at < 0) {
        return std::nullopt;
    }
    const std::u16string& label = labels_[static_cast<std::size_t>(column)];
    // A row that is too short reads as an empty cell, which callers can tell from the nullopt of a
    // missing column.
    const std::u16string_view cell = static_cast<std::size_t>(at) < row.cells.size()
                                         ? std::u16string_view(row.cells[static_cast<std::size_t>(at)])
                                         : std::u16string_view();
    bool had_break = false;
    std::u16string joined;
    if (cell.find_first_of(u"\r\n\t") == std::u16string_view::npos) {
        joined = trim(cell);
    } else {
        for (const char16_t c : cell) {
            if (c == u'\r' || c == u'\n') {
                // CR LF becomes one space: the CR adds it, and the LF finds it already there.
                if (!had_break || (!joined.empty() && joined.back() != u' ')) {
                    joined.push_back(u' ');
                }
                had_break = true;
            } else {
                // A tab inside quotes would break the result log's columns.
                joined.push_back(c == u'\t' ? u' ' : c);
            }
        }
        joined = std::u16string(trim(joined));
    }
    std::u16string out = std::move(joined);
    if (had_break) {
        problem(row.line, false, u"「" + label + u"」の改行を空白にしました");
    }
    // A lesson name has its own limit, measured in width, which lesson_for applies.
    if (column == lesson_col) {
        return out;
    }
    // Tested before the cut, so such a character is reported even when it lies beyond the part
    // that is kept.
    if (has_surrogate(out)) {
        problem(row.line, true, u"「" + label + u"」に使えない文字（絵文字など）があります");
    }
    if (out.size() > word_book_cell_chars) {
        out = std::u16string(cut_to_chars(out, word_book_cell_chars));
        problem(row.line, false,
                u"「" + label + u"」が長いので「" + out + u"」までにしました（" + decimal(word_book_cell_chars) +
                    u"文字まで）");
    }
    return out;
}

// The lesson of that name, made when it first appears; -1 past the limit.
int Reader::lesson_for(const std::u16string& name, int line, bool tell_cut)
{
    // Rows of a lesson mostly come together.
    if (current_lesson_ >= 0 && lessons_[static_cast<std::size_t>(current_lesson_)].key == name) {
        return current_lesson_;
    }
    const auto found = lesson_index_.find(name);
    if (found != lesson_index_.end()) {
        return found->second;
    }
    // Told once for the book; every later row of a new lesson gets -1 without another message.
    if (static_cast<int>(lessons_.size()) >= word_book_max_lessons) {
        if (!told_too_many_lessons_) {
            problem(line, true, u"課が多すぎます（" + decimal(word_book_max_lessons) + u"課まで）");
            told_too_many_lessons_ = true;
        }
        return -1;
    }
    Lesson lesson;
    lesson.key = name;
    lesson.name = name;
    // With tell_cut false the name is the book's title, which the user did not write as a lesson
    // name. It is left whole here, and build_catalogue cuts it without a message.
    if (cp932_byte_length(name) > word_book_lesson_name_bytes && tell_cut) {
        lesson.name = std::u16string(cut_to_bytes(name, word_book_lesson_name_bytes));
        problem(line, false, u"課の名前が長いので「" + lesson.name + u"」までにしました");
    }
    lessons_.push_back(std::move(lesson));
    lesson_index_.emplace(name, static_cast<int>(lessons_.size()) - 1);
    return static_cast<int>(lessons_.size()) - 1;
}

void Reader::add_row(const Row& row)
{
    // Needs columns_ to be set already. Only filled cells to the right of the reading column
    // count, and the notice is given once for the book.
    if (!has_header_ && !told_extra_columns_) {
        for (std::size_t i = static_cast<std::size_t>(columns_[reading_col]) + 1; i < row.cells.size(); ++i) {
            const bool ignored = std::find(ignored_columns_.begin(), ignored_columns_.end(), static_cast<int>(i)) !=
                                 ignored_columns_.end();
            if (!ignored && !trim(row.cells[i]).empty()) {
                problem(row.line, false, u"見出しの行がないので、英語・日本語・読みの3列より後は読みません");
                told_extra_columns_ = true;
                break;
            }
        }
    }
    // Marks where this row's problems begin, so that a fatal one added by clean_cell can be found
    // below without passing a flag through each call.
    const std::size_t problems_before = book_.problems.size();
    const std::optional<std::u16string> lesson_cell = clean_cell(row, lesson_col);
    const std::u16string english = clean_cell(row, english_col).value_or(u"");
    const std::u16string japanese = clean_cell(row, japanese_col).value_or(u"");
    const std::u16string reading = clean_cell(row, reading_col).value_or(u"");

    // This is a notice only. It returns before the lesson is looked up, so a row that holds
    // nothing but a lesson name neither makes that lesson nor becomes the one that blank cells
    // continue.
    if (english.empty() && japanese.empty()) {
        problem(row.line, false,
                u"「" + labels_[english_col] + u"」も「" + labels_[japanese_col] + u"」も空なので、この行は読みません");
        return;
    }
    bool ok = true;
    if (english.empty()) {
        problem(row.line, true, u"「" + labels_[english_col] + u"」が空です");
        ok = false;
    }
    if (japanese.empty()) {
        problem(row.line, true, u"「" + labels_[japanese_col] + u"」が空です");
        ok = false;
    }
    for (std::size_t k = problems_before; k < book_.problems.size(); ++k) {
        ok = ok && !book_.problems[k].fatal;
    }

    int lesson_no = -1;
    if (!lesson_cell) {
        // A book without a lesson column is one lesson, named by the book.
        lesson_no = lesson_for(book_.title, row.line, false);
    } else if (!lesson_cell->empty()) {
        lesson_no = lesson_for(*lesson_cell, row.line);
    } else if (current_lesson_ >= 0) {
        // A blank lesson cell continues the lesson above, as a merged cell reads.
        lesson_no = current_lesson_;
    } else {
        problem(row.line, true, u"「" + labels_[lesson_col] + u"」が空です");
        return;
    }
    if (lesson_no < 0) {
        return;
    }
    // Set even for a row that is refused below, so that the rows after it with a blank lesson cell
    // still land in the right lesson.
    current_lesson_ = lesson_no;
    Lesson& lesson = lessons_[static_cast<std::size_t>(lesson_no)];
    if (lesson.lines.empty()) {
        lesson.lines.reserve(word_book_max_words);
        lesson.words.prompt_list.reserve(word_book_max_words);
        lesson.words.answer_list.reserve(word_book_max_words);
        lesson.words.reading_list.reserve(word_book_max_words);
    }
    if (lesson.words.word_count >= word_book_max_words) {
        if (!lesson.told_too_many) {
            problem(row.line, true,
                    u"「" + lesson.name + u"」の単語が多すぎます（1課に" + decimal(word_book_max_words) + u"語まで）");
            lesson.told_too_many = true;
        }
        return;
    }
    // A faulty row is left out only here, after the lesson is settled. It may leave a lesson
    // without words, but its fatal problem already makes the book unusable.
    if (!ok) {
        return;
    }
    // The Japanese is the prompt and the English the answer. All three lists, the count and lines
    // grow in the same step, which keeps them parallel.
    lesson.words.prompt_list.push_back(japanese);
    lesson.words.answer_list.push_back(english);
    lesson.words.reading_list.push_back(reading);
    ++lesson.words.word_count;
    lesson.lines.push_back(row.line);
}

// Two equal captions in a lesson would make two buttons both right: each word after the
// first of its kind is told, naming the first one's line.
void Reader::find_duplicates()
{
    for (const Lesson& lesson : lessons_) {
        for (const int column : {english_col, japanese_col}) {
            const std::vector<std::u16string>& texts = column == english_col ? lesson.words.answer_list
                                                                             : lesson.words.prompt_list;
            // Positions are sorted instead of the texts, so each word keeps its line. The sort
            // must be stable: among equal texts the earliest row then comes first and is the one
            // named. For cat, dog, cat the order is 0, 2, 1, so the third word is reported with
            // the line of the first. The comparison is exact, and "Cat" and "cat" are two words.
            std::vector<std::size_t> order(texts.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return texts[a] < texts[b]; });
            for (std::size_t k = 1, first = 0; k < order.size(); ++k) {
                if (texts[order[k]] != texts[order[first]]) {
                    first = k;
                    continue;
                }
                problem(lesson.lines[order[k]], true,
                        u"「" + labels_[static_cast<std::size_t>(column)] + u"」の「" + texts[order[k]] +
                            u"」は同じ課の" + decimal(lesson.lines[order[first]]) + u"行目にもあります");
            }
        }
    }
}

// Has to come last, since it moves the words out of lessons_. It also runs when the file could not
// be read, so the book has its title and a catalogue of no lessons even then.
void Reader::build_catalogue()
{
    LessonCatalogue& catalogue = book_.catalogue;
    init_product_info(catalogue);
    // These two must follow init_product_info, which would otherwise be free to overwrite them.
    catalogue.product_info.subtitle = book_.title;
    catalogue.product_info.edition_code = word_book_edition_code(book_.title);
    catalogue.lesson_count = static_cast<std::int16_t>(lessons_.size());
    catalogue.lesson_titles.clear();
    book_.lessons.clear();
    for (std::size_t i = 0; i < lessons_.size(); ++i) {
        // The built-in titles' shape: "・", the number in two characters, ".", U+3000, the name.
        const std::u16string number = decimal(static_cast<int>(i) + 1);
        const std::u16string name(cut_to_bytes(lessons_[i].name, word_book_lesson_name_bytes));
        // Lesson 7 gets a space before its digit and lesson 12 none. This relies on
        // word_book_max_lessons staying below 100: with three digits, 2 - number.size() would wrap
        // around to a huge count.
        catalogue.lesson_titles.push_back(u"・" + std::u16string(2 - number.size(), u' ') + number + u".\u3000" + name);
        book_.lessons.push_back(std::move(lessons_[i].words));
    }
}

void Reader::read(std::string_view bytes)
{
    if (bytes.size() > word_book_max_bytes) {
        set_title();
        problem(0, true, u"ファイルが大きすぎます（1 MB まで）");
        build_catalogue();
        return;
    }
    DecodedText decoded = decode_text(bytes);
    book_.encoding = decoded.encoding;
    if (decoded.encoding == TextEncoding::none) {
        set_title();
        problem(0, true, u"文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）");
        build_catalogue();
        return;
    }
    text_ = std::move(decoded.text);
    // The order matters: the header lines may give both the title and the separator, and the
    // position they end at is where the first row is judged.
    std::size_t pos = read_header_lines(0);
    set_title();
    const char16_t separator = separator_.value_or(separator_of_first_row(pos));
    // Set before detect_header, which replaces only the labels of columns it finds.
    labels_ = {std::u16string(default_labels[0]), std::u16string(default_labels[1]), std::u16string(default_labels[2]),
               std::u16string(default_labels[3])};
    // Empty rows are no rows.
    Row row;
    const auto next_filled_row = [&] {
        while (next_row(pos, separator, row)) {
            if (!row.cells.empty()) {
                return true;
            }
        }
        return false;
    };
    bool have_row = next_filled_row();
    if (have_row && detect_header(row)) {
        has_header_ = true;
        have_row = next_filled_row();
    } else {
        // English, Japanese, then an optional reading, skipping the columns a header line set aside.
        int at = 0;
        // With "#tags column:1" the English is read from cell 1, the Japanese from 2 and the
        // reading from 3. The row already read is kept as the first word, since it was no header.
        for (const int kind : {english_col, japanese_col, reading_col}) {
            while (std::find(ignored_columns_.begin(), ignored_columns_.end(), at) != ignored_columns_.end()) {
                ++at;
            }
            columns_[static_cast<std::size_t>(kind)] = at++;
        }
    }
    for (; have_row; have_row = next_filled_row()) {
        add_row(row);
    }
    find_duplicates();
    // Said only when nothing fatal was found, as any such problem already explains why there are
    // no words.
    if (lessons_.empty() &&
        std::none_of(book_.problems.begin(), book_.problems.end(), [](const WordBookProblem& p) { return p.fatal; })) {
        problem(0, true, u"単語がありません");
    }
    build_catalogue();
}

}  // namespace

// Notices do not count against a book; one fatal problem does, even when other lessons were read
// in full.
bool WordBook::usable() const
{
    return !lessons.empty() &&
           std::none_of(problems.begin(), problems.end(), [](const WordBookProblem& p) { return p.fatal; });
}

int WordBook::word_count() const
{
    int total = 0;
    for (const WordList& lesson : lessons) {
        total += lesson.word_count;
    }
    return total;
}

// Depends on the title alone, so the same title always gives the same code, and a changed title
// almost surely another.
std::u16string word_book_edition_code(std::u16string_view title)
{
    // FNV-1a over the title's UTF-16 units, low byte first.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char16_t c : title) {
        for (const unsigned byte : {static_cast<unsigned>(c & 0xFF), static_cast<unsigned>(c >> 8)}) {
            hash ^= byte;
            hash *= 0x100000001b3ULL;
        }
    }
    std::u16string code = u"tazu-book-";
    // From the highest four bits down, which always makes 16 digits with leading zeros kept.
    for (int shift = 60; shift >= 0; shift -= 4) {
        code.push_back(u"0123456789abcdef"[(hash >> shift) & 0xF]);
    }
    return code;
}

WordBook read_word_book(std::string_view bytes, std::u16string_view file_stem)
{
    WordBook book;
    Reader(book, file_stem).read(bytes);
    std::stable_sort(book.problems.begin(), book.problems.end(),
                     [](const WordBookProblem& a, const WordBookProblem& b) { return a.line < b.line; });
    return book;
}

std::vector<std::u16string> word_book_report(const WordBook& book, std::u16string_view file_name)
{
    std::vector<std::u16string> lines;
    const std::u16string file(file_name);
    if (book.usable()) {
        lines.push_back(file + u": 単語帳「" + book.title + u"」 " + decimal(static_cast<int>(book.lessons.size())) +
                        u"課 " + decimal(book.word_count()) + u"語");
    }
    for (const WordBookProblem& p : book.problems) {
        std::u16string line = file + u":";
        if (p.line > 0) {
            line += decimal(p.line) + u":";
        }
        line += p.fatal ? u" " : u" 注意: ";
        line += p.message;
        lines.push_back(std::move(line));
    }
    return lines;
}

}  // namespace soramina
