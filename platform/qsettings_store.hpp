#pragma once

#include <QString>

#include <cstdio>
#include <string>

#include "engine/settings_store.hpp"

namespace soramina {

// SettingsStore in the INI file that QSettings (INI format, user scope) names for
// the application: one file per application name; section = group, key = key.
//
// The file is read and written here, not through QSettings: on Qt 6.4 QSettings
// and QSaveFile report success after a write that a full disk cut short, and
// leave the file empty. A save writes the whole new file beside the old one,
// syncs it, reads it back and compares it, and only then puts it in the old
// one's place; anything short of that leaves the old file byte for byte. Only the
// saved entry's line changes: comments, other keys, their order and line ends
// stay as they were, and the file stays readable by QSettings.
class QSettingsStore final : public SettingsStore {
public:
    // How long a save waits on a lock that another program holds and does not
    // give back (stopped, or a folder in the lock's place) before it gives up
    // and fails. A lock that changes hands meanwhile starts the wait afresh.
    static constexpr int lock_wait_ms = 3000;

    // A save that fails says so on report, in one line for a teacher: the file
    // and the reason. So does a read that refuses the file, once for as long as
    // the reason stays the same.
    explicit QSettingsStore(std::FILE* report = stderr) : report_(report) {}

    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override;
    bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) override;

    // The file that holds the application's settings: where QSettings puts it,
    // except that a relative XDG_CONFIG_HOME counts as unset, and with neither
    // HOME nor XDG_CONFIG_HOME set it is under the account's home folder from
    // the password database, not under "/".
    static QString file_name(std::u16string_view application);

private:
    std::FILE* report_;
    std::string read_refusal_;  // the last refusal of a read reported, if it still holds
};

}  // namespace soramina
