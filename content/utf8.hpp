#pragma once

#include <string>
#include <string_view>

namespace soramina::utf8 {

// UTF-8 read and written the way Qt 6 reads and writes it, so that the score file
// means the same to this program as to QSettings: every byte that starts no valid
// sequence becomes one U+FFFD, and only the byte that starts it is taken.

// One character from at (before end): the number of bytes it takes, with its code point
// in c; or invalid (the first byte starts no valid sequence), or cut (the text ends inside
// one whose bytes so far are right). Overlong forms, surrogates and code points beyond
// U+10FFFF are invalid; noncharacters are read like any other.
enum : int { invalid = -1, cut = -2 };
int read_code_point(const unsigned char* at, const unsigned char* end, char32_t& c);

// A code point onto UTF-16 text: a surrogate pair beyond U+FFFF.
void append_code_point(std::u16string& out, char32_t c);

// A whole text, as QString::fromUtf8 reads it: a byte-order mark at the very start
// is dropped, and a character cut at the end becomes one U+FFFD for each of its bytes.
std::u16string decode(std::string_view bytes);

// A text that arrives in pieces, as QStringDecoder reads it: a character split
// between two pieces joins up, the first character read is dropped when it is a
// byte-order mark, and a character still cut when the reading ends is dropped.
class Decoder {
public:
    void decode(std::string_view piece, std::u16string& out);

private:
    unsigned char pending_[4] = {};  // the bytes of a character cut at the end of the last piece
    std::size_t pending_count_ = 0;
    bool started_ = false;  // a first character has been read
};

// As QString::toUtf8 writes it: a surrogate without its partner becomes "?".
std::string encode(std::u16string_view text);

}  // namespace soramina::utf8
