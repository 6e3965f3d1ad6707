#pragma once

namespace soramina {

class ScreenWindow;
class WindowArt;

// Shows a screen that is a window of its own (the splash): frameless, centred on the
// screen's free area, out of the task bar, raised and given the keyboard. Modal, it holds
// only its own window.
void show_own_window(ScreenWindow* window, bool modal, WindowArt& art);

}  // namespace soramina
