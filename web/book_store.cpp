/*
 * Builds the name in one pass, copying ordinary characters and escaping the rest; an empty title
 * gives just "books/".
 */
#include "web/book_store.hpp"

namespace soramina::web {

std::u16string book_group(std::u16string_view title)
{
    constexpr char16_t hex[] = u"0123456789ABCDEF";
    std::u16string out = u"books/";
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char16_t c = title[i];
        const bool edge_space = c == u' ' && (i == 0 || i + 1 == title.size());
        // '%' is escaped too, so the title "%2F" becomes "%252F" and cannot collide with "/".
        const bool special = c == u'%' || c == u'/' || c == u'\\' || c == u'[' || c == u']' || c == u'=' ||
                             c == u';' || c == u'#' || c == u'"' || c < 0x20 || c == 0x7F;
        if (edge_space || special) {
            out += u'%';
            // Two digits are enough because every escaped character is below 0x80.
            out += hex[(c >> 4) & 0xF];
            out += hex[c & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace soramina::web
