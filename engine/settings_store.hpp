#pragma once

#include <string>
#include <string_view>

namespace soramina {

// Per-user persistent store of strings, addressed by application, section and key.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;

    // The stored value, or "" when the application, section or key does not exist.
    virtual std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                                       std::u16string_view key) = 0;

    // Stores value, replacing any earlier one, and tells whether it did. A write that
    // fails loses only this value: the store keeps what it held before and the
    // program goes on.
    virtual bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                              std::u16string_view value) = 0;
};

}  // namespace soramina
