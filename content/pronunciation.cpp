#include "content/pronunciation.hpp"

#include <array>
#include <utility>

namespace soramina {
namespace {

// Only words whose plain spelling is misread; compared exactly, case included.
// "Mr" and "USA" are read right by the offline engine today but not by every engine,
// so they are spelt the way people say them too.
constexpr std::array<std::pair<std::u16string_view, std::u16string_view>, 4> respellings{{
    {u"Ms", u"Miz"},  // otherwise the letters "M S"
    {u"Mr", u"Mister"},
    {u"USA", u"U. S. A."},  // letter by letter, never as one word
    {u"a", u"uh"},          // the article, as its reading "ア" gives it, not the letter "A"
}};

}  // namespace

std::u16string_view spoken_text(std::u16string_view english)
{
    for (const auto& [word, spoken] : respellings) {
        if (word == english) {
            return spoken;
        }
    }
    return english;
}

}  // namespace soramina
