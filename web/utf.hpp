#pragma once

#include <string>
#include <string_view>

namespace soramina::web {

// The page speaks UTF-8; the engine's texts are UTF-16.
std::string to_utf8(std::u16string_view text);
std::u16string from_utf8(std::string_view text);

// text as a JSON string literal, quotes included.
std::string json_string(std::u16string_view text);

}  // namespace soramina::web
