#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "content/text_decode.hpp"
#include "content/word_list.hpp"

namespace soramina {

// Limits that keep every screen's layout as it is with the built-in volume.
inline constexpr std::size_t word_book_max_bytes = 1024 * 1024;
inline constexpr int word_book_max_lessons = 99;
inline constexpr int word_book_max_words = 99;                  // in one lesson
inline constexpr std::size_t word_book_cell_chars = 16;         // the result log's field width
inline constexpr std::size_t word_book_title_bytes = 36;        // subtitle + lesson title fit the results heading
inline constexpr std::size_t word_book_lesson_name_bytes = 23;  // "・ 1.　" + name fits the menu's 30-byte column

// One thing the reader found. line is the file's line (1-based) where the row or
// header line starts, 0 for the file as a whole. A fatal problem makes the book unusable.
struct WordBookProblem {
    int line = 0;
    bool fatal = false;
    std::u16string message;
};

// A teacher's book as the drill uses it: the catalogue (its subtitle is the book's
// title) and one word list per lesson, loaded as load_word_list loads a built-in lesson.
struct WordBook {
    std::u16string title;  // as shown; also the book's identity for its scores
    TextEncoding encoding = TextEncoding::none;
    LessonCatalogue catalogue;
    std::vector<WordList> lessons;
    std::vector<WordBookProblem> problems;  // in line order

    bool usable() const;
    int word_count() const;
};

// The edition code of a book's catalogue, "tazu-book-" and 16 hex digits of a hash of
// its title: the store names a volume's records after its product and edition codes, so
// each book keeps its own, apart from the built-in volume's and any other book's, and
// keeps them when its words are corrected. Only [0-9a-z-] occurs, so no title can make
// a name that leaves the store's folder.
std::u16string word_book_edition_code(std::u16string_view title);

// Reads a CSV or tab-separated word book from its bytes. file_stem (the file's name
// without its extension) is the title unless a "#title:" or "#書名:" line gives one.
// Never fails: what cannot be used is told in problems.
WordBook read_word_book(std::string_view bytes, std::u16string_view file_stem);

// The checker's lines for one file, as the desktop checker prints them and the browser
// shows them: "FILE: 単語帳「TITLE」 N課 M語" when the book can be used, then one
// "FILE:LINE: message" per problem, "注意: " before those that do not stop the book.
std::vector<std::u16string> word_book_report(const WordBook& book, std::u16string_view file_name);

}  // namespace soramina
