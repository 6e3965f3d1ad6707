#pragma once

#include "engine/screen_host.hpp"

namespace soramina {

class Drill;
class ScreenServices;
class ScreenWindow;

// A new screen of that kind: the class that draws it, given the drill and what the host
// offers its screens.
ScreenWindow* make_screen(ScreenKind kind, Drill& drill, ScreenServices& services);

}  // namespace soramina
