#pragma once

#include <cstdio>
#include <optional>

namespace soramina {

// Reads the options the program answers before it touches the window system,
// so that --help, --version and a mistyped option work on a text console too.
// Returns the exit status when the program is to end at once (after printing
// the help, the version or an error), nothing when it is to start.
std::optional<int> handle_command_line(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace soramina
