#pragma once

#include <string>
#include <string_view>

namespace soramina::web {

// text as a JSON string literal, quotes included.
std::string json_string(std::u16string_view text);

}  // namespace soramina::web
