#pragma once

namespace soramina {

enum class ScreenKind { frmSplash, Menu2, Form1, Form3, frmSeiseki };

// The engine's only way to the screens.
class ScreenHost {
public:
    virtual ~ScreenHost() = default;

    // Creates the screen afresh, runs its opening work and shows it. With modal
    // true it returns only after the screen has closed again.
    virtual void open_screen(ScreenKind kind, bool modal) = 0;

    // Runs the screen's closing work and discards it. Allowed from inside the
    // screen's own event handler.
    virtual void close_screen(ScreenKind kind) = 0;
};

}  // namespace soramina
