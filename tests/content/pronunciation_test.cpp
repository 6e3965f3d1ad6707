#include <gtest/gtest.h>

#include <string>

#include "content/pronunciation.hpp"

namespace soramina {
namespace {

struct Case {
    std::u16string_view word;
    std::u16string_view said;
};

// Respelt words say what people say; every other word, including near misses in case
// or length, goes to the engine unchanged.
TEST(SpokenText, RespellsOnlyTheListedWordsExactly)
{
    const Case cases[] = {
        {u"Ms", u"Miz"}, {u"Mr", u"Mister"}, {u"USA", u"U. S. A."}, {u"a", u"uh"},    {u"bag", u"bag"}, {u"I", u"I"},
        {u"an", u"an"},  {u"A", u"A"},       {u"ms", u"ms"},        {u"Mrs", u"Mrs"}, {u"US", u"US"},   {u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word.begin(), c.word.end()));
        EXPECT_EQ(spoken_text(c.word), c.said);
    }
}

}  // namespace
}  // namespace soramina
