#pragma once

#include <string_view>

namespace soramina {

// The text a speech engine is given to say an English word of the word lists: the
// word itself, or a respelling where an engine would say it wrongly (an
// abbreviation spelt out as letters, an article said as the letter's name).
std::u16string_view spoken_text(std::u16string_view english);

}  // namespace soramina
