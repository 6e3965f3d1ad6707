/*
 * Converts between UTF-8 and UTF-16, either a whole text at a time or in pieces. Both ways of
 * decoding go through read_code_point, which judges a single character and tells broken bytes
 * (invalid) from a character that merely ends too early (cut). The whole-text decode treats both
 * alike, while Decoder keeps the bytes of a cut character and joins them to the next piece.
 * Decoder therefore needs its pieces in order and one object for each text.
 */
#include "content/utf8.hpp"

#include <algorithm>
#include <cstring>

namespace soramina::utf8 {
namespace {

constexpr char16_t replacement = 0xFFFD;
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

bool is_continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// One character from at (before end) onto out, as read_code_point reads it.
int read_one(const unsigned char* at, const unsigned char* end, std::u16string& out)
{
    char32_t c = 0;
    const int taken = read_code_point(at, end, c);
    if (taken > 0) {
        append_code_point(out, c);
    }
    return taken;
}

}  // namespace

// Expects a code point up to U+10FFFF. For U+1F600, taking off 0x10000 leaves F600; its upper bits
// 3D and lower ten bits 200 give the pair D83D DE00.
void append_code_point(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The caller must make sure that at < end, since the first byte is read unchecked. The first byte
// fixes the length and the smallest code point that needs it. E3 81 82 starts with c = 3, then
// becomes C1 and finally 3042, which is above the least value 800 and so takes 3 bytes.
int read_code_point(const unsigned char* at, const unsigned char* end, char32_t& c)
{
    const unsigned char b0 = *at;
    if (b0 < 0x80) {
        c = b0;
        return 1;
    }
    int length = 0;
    char32_t least = 0;
    if (b0 <= 0xC1) {
        return invalid;  // a continuation byte, or the start of an overlong form
    } else if (b0 < 0xE0) {
        length = 2;
        c = b0 & 0x1F;
        least = 0x80;
    } else if (b0 < 0xF0) {
        length = 3;
        c = b0 & 0x0F;
        least = 0x800;
    } else if (b0 < 0xF5) {
        length = 4;
        c = b0 & 0x07;
        least = 0x10000;
    } else {
        return invalid;
    }
    const std::ptrdiff_t available = end - at - 1;
    if (available < length - 1) {
        // Bytes that are already wrong make the character invalid rather than cut; otherwise
        // Decoder would wait for a rest that cannot help.
        if (available > 0 && !is_continuation(at[1])) {
            return invalid;
        }
        if (available > 1 && !is_continuation(at[2])) {
            return invalid;
        }
        return cut;
    }
    for (int k = 1; k < length; ++k) {
        if (!is_continuation(at[k])) {
            return invalid;
        }
        c = (c << 6) | (at[k] & 0x3F);
    }
    // Needs the finished code point: E0 80 80 has the right shape but yields 0, below 800, and F4
    // 90 80 80 yields 110000, beyond the last one.
    if (c < least || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
        return invalid;
    }
    return length;
}

std::u16string decode(std::string_view bytes)
{
    std::u16string out;
    // Enough for the whole result: no sequence gives more UTF-16 units than it has bytes, and four
    // bytes give two.
    out.reserve(bytes.size());
    if (bytes.starts_with(byte_order_mark)) {
        bytes.remove_prefix(byte_order_mark.size());
    }
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* const end = at + bytes.size();
    while (at < end) {
        const int taken = read_one(at, end, out);
        // One byte is skipped for cut as well as for invalid. E3 81 at the end gives two U+FFFD:
        // E3 is cut, then 81 starts nothing.
        if (taken < 0) {
            out.push_back(replacement);
            ++at;
        } else {
            at += taken;
        }
    }
    return out;
}

// Appends to out and never clears it, so one string can collect all pieces.
void Decoder::decode(std::string_view piece, std::u16string& out)
{
    if (piece.empty()) {
        return;
    }
    const auto* at = reinterpret_cast<const unsigned char*>(piece.data());
    const auto* const end = at + piece.size();
    if (pending_count_ > 0 || !started_) {
        // The first character of the piece, read together with what the last one left.
        unsigned char joined[4] = {};
        const std::size_t pending = pending_count_;
        // A cut character leaves at most 3 bytes, so there is always room for at least one new
        // byte.
        const std::size_t added = std::min<std::size_t>(sizeof joined - pending, piece.size());
        std::memcpy(joined, pending_, pending);
        std::memcpy(joined + pending, at, added);
        const std::size_t before = out.size();
        const int taken = read_one(joined, joined + pending + added, out);
        // Still cut means fewer than 4 bytes in joined, so the whole piece has been taken into it
        // and nothing is lost by returning.
        if (taken == cut) {
            pending_count_ = pending + added;
            std::memcpy(pending_, joined, pending_count_);
            return;
        }
        if (taken == invalid) {
            // Qt drops the pending bytes and one byte of the new piece with them.
            out.push_back(replacement);
            ++at;
        } else {
            if (!started_ && out.size() == before + 1 && out.back() == 0xFEFF) {
                out.pop_back();
            }
            // Only the bytes that came from this piece are stepped over. With E3 81 pending and 82
            // arriving, taken is 3 and at moves by 1.
            at += static_cast<std::size_t>(taken) - pending;
        }
        started_ = true;
    }
    pending_count_ = 0;
    while (at < end) {
        const int taken = read_one(at, end, out);
        if (taken == cut) {
            pending_count_ = static_cast<std::size_t>(end - at);
            std::memcpy(pending_, at, pending_count_);
            return;
        }
        if (taken == invalid) {
            out.push_back(replacement);
            ++at;
        } else {
            at += taken;
        }
    }
}

std::string encode(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDFFF) {
            const bool paired = c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
            if (!paired) {
                out += '?';
                continue;
            }
            // ++i uses up the low half too. D83D DE00 gives 10000 + F400 + 200 = 1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace soramina::utf8
