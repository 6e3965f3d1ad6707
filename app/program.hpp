#pragma once

#include <QApplication>

#include "engine/drill.hpp"
#include "platform/qsettings_store.hpp"
#include "platform/qt_speaker.hpp"
#include "screens/held_key_filter.hpp"
#include "screens/qt_screen_host.hpp"

namespace soramina {

// The teachers' books installed for this pupil or the room, and the book file named on
// the command line, offered to the drill before it starts. A named file that cannot be
// used is told (on stderr and in a message) and the drill starts without it.
void offer_books(Drill& drill, const QString& opened_file);

// Application-wide settings every run of the program needs: fonts, and no quitting
// when a screen closes (screens come and go at every transition). The icon is set
// once the first screen is shown.
void prepare_application(QApplication& app);

// The whole program, wired: the Qt screens, the per-user score store, the clock-seeded
// generator, the engine and the speaker of the answer screen. drill.start_up() starts it.
struct Program {
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    QtSpeaker speaker;  // outlives the screens that use it
    QtScreenHost host;
    QSettingsStore store;
    ClockSeededRandom random;
    Drill drill;
    // Made last, so that it sees every key before the host and the screens do.
    HeldKeyFilter held_keys;
};

}  // namespace soramina
