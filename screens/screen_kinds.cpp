/*
 * Maps a screen kind to a newly allocated screen; QtScreenHost wraps this in the callback it gives
 * its page pool.
 */
#include "screens/screen_kinds.hpp"

#include "screens/form1.hpp"
#include "screens/form3.hpp"
#include "screens/frm_seiseki.hpp"
#include "screens/frm_splash.hpp"
#include "screens/menu2.hpp"

namespace soramina {

ScreenWindow* make_screen(ScreenKind kind, Drill& drill, ScreenServices& services)
{
    switch (kind) {
    case ScreenKind::frmSplash: return new frmSplash(drill, services);
    case ScreenKind::Menu2: return new Menu2(drill, services);
    case ScreenKind::Form1: return new Form1(drill, services);
    case ScreenKind::Form3: return new Form3(drill, services);
    case ScreenKind::frmSeiseki: return new frmSeiseki(drill, services);
    }
    // Reached only by a value without a case; with no default label, compilers can warn about an
    // unhandled kind.
    return nullptr;
}

}  // namespace soramina
