#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/settings_store.hpp"

namespace soramina::web {

// The group a teacher's book keeps its records under, in the browser's storage and in
// the score file: "books/" and the book's title (its identity), with every character
// that could end the name or reach another group written as %XX, as the desktop's
// settings library writes keys. The built-in volume's records stay where they are.
std::u16string book_group(std::u16string_view title);

// The store as one book sees it: every record under the book's group in place of the
// application's name. With no group it is the store as it is.
class BookStore final : public SettingsStore {
public:
    explicit BookStore(SettingsStore& base, std::u16string group = {}) : base_(base), group_(std::move(group)) {}

    void set_group(std::u16string group) { group_ = std::move(group); }
    const std::u16string& group() const { return group_; }

    std::u16string get_setting(std::u16string_view application, std::u16string_view section,
                               std::u16string_view key) override
    {
        return base_.get_setting(group_.empty() ? application : group_, section, key);
    }
    bool save_setting(std::u16string_view application, std::u16string_view section, std::u16string_view key,
                      std::u16string_view value) override
    {
        return base_.save_setting(group_.empty() ? application : group_, section, key, value);
    }

private:
    SettingsStore& base_;
    std::u16string group_;
};

}  // namespace soramina::web
