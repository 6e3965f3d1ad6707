/*
 * Keeps each setting in a map keyed by the triple of application, section and key, so a test can
 * go through the interface or compare the map itself.
 */
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "engine/settings_store.hpp"

namespace soramina::testing {

// In-memory SettingsStore; writes can be made to fail to show what a failed write costs.
class MemorySettingsStore final : public SettingsStore {
public:
    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override
    {
        // Looks up with find, so reading an absent key adds no entry and the map's size counts
        // saved settings only.
        const auto found = values.find(address(application, section, key));
        return found == values.end() ? std::u16string{} : found->second;
    }

    bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) override
    {
        // Counts attempts, refused ones included; a refused write leaves the old value in place.
        ++write_count;
        if (!fail_writes) {
            values[address(application, section, key)] = std::u16string(value);
        }
        return !fail_writes;
    }

    using Address = std::tuple<std::u16string, std::u16string, std::u16string>;
    static Address address(std::u16string_view application, std::u16string_view section, std::u16string_view key)
    {
        return {std::u16string(application), std::u16string(section), std::u16string(key)};
    }

    std::map<Address, std::u16string> values;
    bool fail_writes = false;
    int write_count = 0;
};

}  // namespace soramina::testing
