#pragma once

#include "engine/settings_store.hpp"

namespace soramina {

// SettingsStore on QSettings: INI format, user scope, one file per application
// name; section = group, key = key.
class QSettingsStore final : public SettingsStore {
public:
    // How long a save waits on a lock that another program holds and does not
    // give back (stopped, or a folder in the lock's place) before it gives up
    // and fails. A lock that changes hands meanwhile starts the wait afresh.
    static constexpr int lock_wait_ms = 3000;

    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override;
    bool save_setting(std::u16string_view application, std::u16string_view section,
                      std::u16string_view key, std::u16string_view value) override;
};

}  // namespace soramina
