#pragma once

#include <string_view>

namespace soramina {

// The keys that a held key's rule tells apart; each host names its own keys with these.
enum class HeldKey { up, down, left, right, tab, page_up, page_down, home, end, other };

// A key held down acts once, whatever screen has the keyboard while it repeats: a held
// Enter or number key must not answer a run of questions. The keys that only move (the
// arrows, Tab, Page Up and Down, Home, End) keep repeating: a pupil holds them to walk
// through the lesson list or the controls.
constexpr bool repeats_when_held(HeldKey key)
{
    return key != HeldKey::other;
}

}  // namespace soramina
