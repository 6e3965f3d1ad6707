#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <vector>

#include "content/word_book.hpp"

namespace soramina {

// A teacher's word book read from a file.
struct BookFile {
    QString path;
    WordBook book;
};

// Reads the file at path as a word book; a file that cannot be read, or is larger than
// a book may be, is told in the book's problems like any other fault.
BookFile read_book_file(const QString& path);

// The folders books are installed in, the pupil's own first:
// $XDG_DATA_HOME/soramina/books (~/.local/share/...), then soramina/books under each
// folder of $XDG_DATA_DIRS (/usr/local/share, /usr/share). Relative values are ignored,
// as the XDG rules say, so the folder the program was started in is never searched.
QStringList book_folders();

// The usable books of those folders (files ending .csv, .tsv or .txt), in folder order and
// by file name within a folder; a title already found earlier is left out, so a pupil's
// own copy stands in for the room's. Each book that cannot be used is told on report.
std::vector<BookFile> installed_books(std::FILE* report);

// The checker's lines for one file, each ending in a line break.
QString book_report(const BookFile& file, const QString& shown_name);

}  // namespace soramina
