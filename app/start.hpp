#pragma once

#include <functional>

class QApplication;

namespace soramina {

// The whole of main(): the command line, one program per user, the application
// and the drill until the pupil ends it. before_start, when given, runs on the
// application just before the first screen opens; the start-up benchmark uses it
// to time this very path.
int run_soramina(int argc, char* argv[], const std::function<void(QApplication&)>& before_start = {});

}  // namespace soramina
