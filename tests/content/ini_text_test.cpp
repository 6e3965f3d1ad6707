// The score file's INI codec on its own: how it reads UTF-8, lines, names and values,
// and what it writes. The same cases run natively and in WebAssembly; the comparison
// with QSettings itself is in tests/platform.

#include "content/ini_text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "content/utf8.hpp"

namespace soramina {
namespace {

// Bytes with NULs in them, which a string literal alone would cut short.
template <std::size_t N>
std::string bytes(const char (&text)[N])
{
    return std::string(text, N - 1);
}
template <std::size_t N>
std::u16string text(const char16_t (&chars)[N])
{
    return std::u16string(chars, N - 1);
}

std::string shown(std::string_view bytes)
{
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\x";
            out += hex[b >> 4];
            out += hex[b & 0xF];
        }
    }
    return out;
}

TEST(Utf8, AWholeTextReadsAsQtReadsIt)
{
    struct Case {
        std::string bytes;
        std::u16string expected;
    };
    const Case cases[] = {
        {"a\xE3\x81\x82", u"aあ"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBF\xBF", u"\uFFFF"},                        // a noncharacter is read like any other
        {"\xEF\xBB\xBFx\xEF\xBB\xBF", u"x\uFEFF"},          // only a mark at the start is dropped
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                      // an overlong "/"
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},            // a surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // beyond U+10FFFF
        {"\xE3\x81\x41\xFF", u"\uFFFD\uFFFDA\uFFFD"},       // a sequence broken off
        {"x\xE3\x81", u"x\uFFFD\uFFFD"},                    // and one cut at the end
        {bytes("\0a"), text(u"\0a")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf8::decode(c.bytes), c.expected) << shown(c.bytes);
    }
}

TEST(Utf8, PiecesJoinUpAndACutCharacterAtTheEndIsDropped)
{
    struct Case {
        std::vector<std::string> pieces;
        std::u16string expected;
    };
    const Case cases[] = {
        {{"\xE3", "\x81\x82"}, u"あ"},
        {{"\xE3\x81", "", "\x82", "b"}, u"あb"},
        {{"\xF0\x9F", "\x98", "\x80"}, u"\U0001F600"},
        {{"a", "\xE3\x81"}, u"a"},
        {{"\xEF\xBB", "\xBF\x61"}, u"a"},  // a mark read first is dropped, split or not
        {{"", "\xEF\xBB\xBF"}, u""},       // an empty piece reads nothing
        {{"a", "\xEF\xBB\xBF"}, u"a\uFEFF"},
        {{"\xE3", "\xFF\x62"}, u"\uFFFDb"},
        // Where the piece after a split breaks the sequence off, Qt drops that piece's
        // first byte with the pending ones.
        {{"\xE3\x81", "xy"}, u"\uFFFDy"},
    };
    for (const Case& c : cases) {
        utf8::Decoder decoder;
        std::u16string out;
        std::string all;
        for (const std::string& piece : c.pieces) {
            decoder.decode(piece, out);
            all += piece + "|";
        }
        EXPECT_EQ(out, c.expected) << shown(all);
    }
}

TEST(Utf8, TextIsWrittenAsQtWritesIt)
{
    EXPECT_EQ(utf8::encode(u"aé満\U0001F600"), "a\xC3\xA9\xE6\xBA\x80\xF0\x9F\x98\x80");
    EXPECT_EQ(utf8::encode(u"\uFEFFa"), "\xEF\xBB\xBF\x61");
    EXPECT_EQ(utf8::encode(text(u"\0")), bytes("\0"));
    const std::u16string lone[] = {{0xD800, u'a'}, {u'a', 0xDC00}, {0xDC00, 0xD800}};
    const std::string written[] = {"?a", "a?", "??"};
    for (std::size_t i = 0; i < std::size(lone); ++i) {
        EXPECT_EQ(utf8::encode(lone[i]), written[i]);
    }
}

// What one entry's value reads as, each after "k=" in a section [s].
TEST(IniText, ValuesReadAsQSettingsReadsThem)
{
    struct Case {
        std::string value;
        std::u16string expected;
    };
    const Case cases[] = {
        {"\" 85:\"", u" 85:"},
        {"  100: 90:  \t", u"100: 90:"},
        {"\"a\" \"b\"  ", u"ab"},
        {" 85:, 90: ,\" x\"", u"85:, 90:,  x"},  // a list, joined with ", "
        {"\"x;y\" ; a comment", u"x;y"},
        {"x ; a comment", u"x"},
        {"\"a\nb\"", u"a\nb"},                // a line end inside quotes
        {"a\\\r\nb", u"ab"},                  // a line continued
        {"\\x41\\101\\q\\t\\\"", u"AA\t\""},  // escapes; an unknown one is dropped
        {"a\\x30b", u"a\u030B"},              // as many hex digits as there are
        {"\\0", text(u"\0")},
        {"@@x", u"@x"},
        {"@Invalid()", u""},
        {"@ByteArray(abc)", u"abc"},
        {"@ByteArray(a), @@b", u"a, @b"},
        {"\"\xE3\x81\"\x82", u"あ"},    // a character split by a quote joins up
        {"\xE3\\x41\x81\x82", u"Aあ"},  // and one split by an escape
        {"ab\xE3\x81", u"ab"},          // one cut at the end is dropped
        {"\"\xFF 85:\"", u"\uFFFD 85:"},
        {"\xEF\xBB\xBFx", u"x"},  // a mark that opens a value is dropped
    };
    for (const Case& c : cases) {
        const std::string file = "[s]\nk=" + c.value + "\n";
        EXPECT_EQ(ini::read(file, u"s", u"k"), c.expected) << shown(c.value);
    }
}

TEST(IniText, NamesReadAsQSettingsReadsThem)
{
    struct Case {
        std::string file;
        std::u16string path;
    };
    const Case cases[] = {
        {"[rec%5Fje]\npr%301=1", u"rec_je/pr01"},
        {"[a\\b]\nc%U00e9=1", u"a/b/c\u00E9"},
        {"[s]\nk%ZZ%u0041=1", u"s/k%ZZ%u0041"},  // no escape: left as it stands
        {"[ s ]\n  k  =1", u"s/k"},
        {"x=1", u"x"},
        {"[General]\nx=1", u"x"},
        {"[gEnErAl]\nx=1", u"x"},
        {"[%General]\nx=1", u"General/x"},
        {"[s\nk=1", u"s/k"},  // a header never closed
        {"[s]]\nk=1", u"s/k"},
        {"[\xE3\x81\x82]\nk=1", u"\u3042/k"},
    };
    for (const Case& c : cases) {
        const auto all = ini::read_all(c.file);
        ASSERT_EQ(all.size(), 1u) << shown(c.file);
        EXPECT_EQ(all.begin()->first, c.path) << shown(c.file);
        EXPECT_EQ(all.begin()->second, u"1") << shown(c.file);
    }
}

// The entries in file order with the line each begins on, counted as an editor counts
// lines; what is no entry (comments, blank lines, lines without "=") is left out.
TEST(IniText, EntriesComeInFileOrderWithTheirLines)
{
    const std::string file = "\xEF\xBB\xBF; top\r\n"
                             "[rec_je]\r\n"
                             "pr01=1\r"
                             "pr02=\"a\n"
                             "b\"\n"
                             "pr03=3 ; note\n"
                             "\n"
                             "  ; indented\n"
                             "no equals sign\n"
                             "[rec_ej]\n"
                             "pr01=x\\\n"
                             "y\n"
                             "[rec_je]\n"
                             "pr01=\" 60:\"";
    struct Expected {
        int line;
        std::u16string section;
        std::u16string key;
        std::u16string value;
    };
    const Expected expected[] = {
        {3, u"rec_je", u"pr01", u"1"},   {4, u"rec_je", u"pr02", u"a\nb"},  {6, u"rec_je", u"pr03", u"3"},
        {11, u"rec_ej", u"pr01", u"xy"}, {14, u"rec_je", u"pr01", u" 60:"},
    };
    const std::vector<ini::Entry> entries = ini::entries(file);
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].line, expected[i].line);
        EXPECT_EQ(entries[i].section, expected[i].section);
        EXPECT_EQ(entries[i].key, expected[i].key);
        EXPECT_EQ(entries[i].value, expected[i].value);
    }
    // Of a key given twice the last counts.
    EXPECT_EQ(ini::read(file, u"rec_je", u"pr01"), u" 60:");
    EXPECT_EQ(ini::entries("").size(), 0u);
}

TEST(IniText, ValuesAreWrittenAsQSettingsWritesThem)
{
    struct Case {
        std::u16string value;
        std::string written;
    };
    const Case cases[] = {
        {u" 85:", "\" 85:\""},
        {u"100: 85:", "100: 85:"},
        {u"x ", "\"x \""},
        {u"", ""},
        {u"a;b", "\"a;b\""},
        {u"a=b", "\"a=b\""},
        {u"x, y", "\"x, y\""},
        {u"@x", "@@x"},
        {u"a\"b\\c", "a\\\"b\\\\c"},
        {u"\t\r\n\a\b\f\v", "\\t\\r\\n\\a\\b\\f\\v"},
        {{u'\0', u'1', u'g'}, "\\0\\x31g"},  // a hex digit after a numeric escape is escaped too
        {{u'\x01', u'2', u'2', u'\x1f'}, "\\x1\\x32\\x32\\x1f"},
        {u"満点\U0001F600", "\xE6\xBA\x80\xE7\x82\xB9\xF0\x9F\x98\x80"},
        {std::u16string{u'a', 0xD800}, "a?"},
        {u"\uFEFF", "\xEF\xBB\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini::encode_value(c.value), c.written) << shown(c.written);
    }
}

struct EditCase {
    const char* name;
    std::string before;
    std::u16string section;
    std::u16string key;
    std::u16string value;
    std::string after;  // exactly
};

TEST(IniText, AnEditChangesTheOneEntryAndKeepsEveryOtherByte)
{
    const EditCase cases[] = {
        {"in place, with the comment after it", "[rec_je]\npr01=\" 85:\"  ; kept\nnote=1\n", u"rec_je", u"pr01",
         u"100:", "[rec_je]\npr01=100:  ; kept\nnote=1\n"},
        {"a new key after the last appearance of its section, past a comment on that line",
         "[rec_je]\npr01=1\n[rec_ej]\npr01=2\n[rec_je]\npr02=3 ; last\n\n[x]\n", u"rec_je", u"pr03", u" 7:",
         "[rec_je]\npr01=1\n[rec_ej]\npr01=2\n[rec_je]\npr02=3 ; last\npr03=\" 7:\"\n\n[x]\n"},
        {"lone CR line ends are kept", "[rec_je]\rpr01=1\r", u"rec_ej", u"pr01", u"2",
         "[rec_je]\rpr01=1\r\r[rec_ej]\rpr01=2\r"},
        {"a section within a group is written with a backslash", "", u"kavora_vexotazu-book-0a1b/rec_je", u"pr01",
         u" 90:", "[kavora_vexotazu-book-0a1b\\rec_je]\npr01=\" 90:\"\n"},
        {"names are escaped", "", u"s t", u"キー", u"1", "[s%20t]\n%U30AD%U30FC=1\n"},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> edited = ini::with_value(c.before, c.section, c.key, c.value);
        ASSERT_TRUE(edited.has_value());
        EXPECT_EQ(shown(*edited), shown(c.after));
        EXPECT_EQ(ini::read(*edited, c.section, c.key), c.value);
    }
}

// Nothing is written where the result would not read back as meant.
TEST(IniText, AnEditThatWouldNotReadBackIsRefused)
{
    const EditCase cases[] = {
        {"a value left open at the end would swallow the new section", "[rec_je]\npr01=\" 4", u"rec_ej", u"pr01",
         u" 60:", ""},
        {"the key also given in [General]", "[General]\nrec_je\\pr01=1\n[rec_je]\npr01=2\n", u"rec_je", u"pr01",
         u" 60:", ""},
        {"the key only given before the first section", "rec_je\\pr01=1\n", u"rec_je", u"pr01", u" 60:", ""},
        {"a lone surrogate cannot be written", "", u"rec_je", u"pr01", std::u16string{u' ', 0xDC00}, ""},
        {"a mark that opens a value is not read back", "", u"rec_je", u"pr01", u"\uFEFF 60:", ""},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ini::with_value(c.before, c.section, c.key, c.value).has_value());
    }
}

}  // namespace
}  // namespace soramina
