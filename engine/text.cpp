/*
 * Converts half-width text to full-width, and pads and prints text for the rest of the engine.
 * to_full_width walks the input once, looking one character ahead so that a kana and its sound
 * mark can become one character. The helpers above it decide which pairs combine. Nothing is kept
 * between calls, and lengths count UTF-16 code units.
 */
#include "engine/text.hpp"

#include <algorithm>
#include <array>

namespace soramina {
namespace {

// Full-width forms of U+FF61..U+FF9F, in code order.
constexpr std::array<char16_t, 0x3F> half_width_katakana_map = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ', u'ョ', u'ッ', u'ー',
    u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ', u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ',
    u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ', u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ',
    u'ム', u'メ', u'モ', u'ヤ', u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',
};

constexpr char16_t voiced_mark = 0xFF9E;
constexpr char16_t semi_voiced_mark = 0xFF9F;

// Both ends are included.
bool in_range(char16_t c, char16_t first, char16_t last)
{
    return c >= first && c <= last;
}

bool is_ha_row(char16_t kana)
{
    return kana == u'ハ' || kana == u'ヒ' || kana == u'フ' || kana == u'ヘ' || kana == u'ホ';
}

// Full-width kana with a voiced mark folded in, or 0 when there is no combined form.
// The map yields only unvoiced kana, so in the ka..to range the voiced form is the next code.
char16_t with_voiced_mark(char16_t kana)
{
    if (kana == u'ウ') {
        return u'ヴ';
    }
    // ッ lies between ヂ and ツ and has no voiced form; adding 1 would turn it into ツ. ウ is handled
    // earlier because ヴ is not the code after it.
    if ((in_range(kana, u'カ', u'ト') && kana != u'ッ') || is_ha_row(kana)) {
        return static_cast<char16_t>(kana + 1);
    }
    return 0;
}

}  // namespace

std::u16string to_full_width(std::u16string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u' ') {
            out.push_back(u'\u3000');
        } else if (in_range(c, 0x21, 0x7E)) {
            // Both ranges run in the same order, so the offset carries over: A is 0x41, 0x20 past
            // the start, and becomes 0xFF21.
            out.push_back(static_cast<char16_t>(c - 0x21 + 0xFF01));
        } else if (in_range(c, 0xFF61, 0xFF9F)) {
            const char16_t kana = half_width_katakana_map[c - 0xFF61];
            // At the end of the text 0 stands in for the next character and matches neither mark.
            const char16_t next = i + 1 < text.size() ? text[i + 1] : 0;
            char16_t combined = 0;
            if (next == voiced_mark) {
                combined = with_voiced_mark(kana);
            } else if (next == semi_voiced_mark && is_ha_row(kana)) {
                // In the ha row the codes run plain, voiced, semi-voiced, so ハ plus 2 is パ.
                combined = static_cast<char16_t>(kana + 2);
            }
            if (combined != 0) {
                out.push_back(combined);
                // The mark is now part of the kana and must be skipped, or it would be written
                // again. A mark that does not combine is left for the next pass, which writes it
                // as ゛ or ゜.
                ++i;
            } else {
                out.push_back(kana);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string pad_and_cut(std::u16string_view text, char16_t fill, std::size_t count, std::size_t width)
{
    std::u16string out(text.substr(0, width));
    if (out.size() < width) {
        // Adds only the fill that would survive the cut, so a large count costs nothing: "ab" with
        // count 10 and width 5 gets three.
        out.append(std::min(count, width - out.size()), fill);
    }
    return out;
}

std::u16string to_decimal(int value)
{
    const std::string digits = std::to_string(value);
    // The digits and a minus sign are ASCII, so each char widens to the same UTF-16 code.
    return std::u16string(digits.begin(), digits.end());
}

}  // namespace soramina
