#pragma once

#include <QString>

#include <cstdio>
#include <optional>

namespace soramina {

struct CommandLine {
    std::optional<int> exit_status;  // the program is to end at once with it
    QString book_file;               // the word book to open, when one was named
};

// Reads the options the program answers before it touches the window system,
// so that --help, --version, --check and a mistyped option work on a text console
// too. Gives the exit status when the program is to end at once (after printing
// the help, the version, the check or an error), else the book file named, if any.
CommandLine handle_command_line(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace soramina
