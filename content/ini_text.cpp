#include "content/ini_text.hpp"

#include "content/utf8.hpp"

namespace soramina::ini {
namespace {

constexpr std::size_t none = std::string_view::npos;

// --- Reading, with QSettings' rules -------------------------------------------
//
// A logical line runs to the next line end outside double quotes; a backslash
// takes the character after it along (so a line end after a backslash does not
// end the line); ";" starts a comment when it opens a line, and outside quotes
// it ends the line it is in. Lines are split before their sections are known.

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool is_line_end(char c)
{
    return c == '\n' || c == '\r';
}
// What QByteArray::trimmed takes away.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && is_space(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

struct Line {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t equals = none;  // the first "=" outside quotes
};

bool next_line(std::string_view d, std::size_t& pos, Line& line)
{
    const std::size_t n = d.size();
    std::size_t start = pos;
    while (start < n && is_blank(d[start])) {
        ++start;
    }
    line.equals = none;
    bool quoted = false;
    std::size_t i = start;
    while (i < n) {
        const char c = d[i++];
        if (c == '=') {
            if (!quoted && line.equals == none) {
                line.equals = i - 1;
            }
        } else if (is_line_end(c)) {
            if (i == start + 1) {
                ++start;  // blank lines and the end of a comment
            } else if (!quoted) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < n) {
                const char escaped = d[i++];
                if (i < n) {
                    const char after = d[i];
                    if ((escaped == '\n' && after == '\r') || (escaped == '\r' && after == '\n')) {
                        ++i;
                    }
                }
            }
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < n && !is_line_end(d[i])) {
                    ++i;
                }
                while (i < n && is_blank(d[i])) {
                    ++i;
                }
                start = i;
            } else if (!quoted) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.begin = start;
    line.end = i;
    return line.end > line.begin;
}

int hex_value(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Section and key names, UTF-8 with blanks around them dropped: "%XX" and
// "%UXXXX" are characters, "\" is "/".
std::u16string unescape_name(std::string_view bytes)
{
    const std::u16string raw = utf8::decode(trimmed(bytes));
    std::u16string name;
    std::size_t i = 0;
    const std::size_t n = raw.size();
    while (i < n) {
        const char16_t c = raw[i];
        if (c == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (c == u'%' && i + 1 < n) {
            const bool wide = raw[i + 1] == u'U';
            const std::size_t digits_at = i + (wide ? 2 : 1);
            const std::size_t digits = wide ? 4 : 2;
            if (digits_at + digits <= n) {
                int code = 0;
                bool ok = true;
                for (std::size_t k = 0; k < digits && ok; ++k) {
                    const char16_t digit = raw[digits_at + k];
                    const int v = digit < 0x80 ? hex_value(static_cast<char>(digit)) : -1;
                    ok = v >= 0;
                    code = code * 16 + v;
                }
                if (ok) {
                    name += static_cast<char16_t>(code);
                    i = digits_at + digits;
                    continue;
                }
            }
        }
        name += raw[i];
        ++i;
    }
    return name;
}

void chop_blanks(std::u16string& text, std::size_t limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) {
        text.pop_back();
    }
}

bool starts_with(std::u16string_view text, std::u16string_view start)
{
    return text.substr(0, start.size()) == start;
}

// QSettings' own marks: "@@" stands for "@", "@Invalid()" for no value.
std::u16string plain(const std::u16string& item)
{
    if (starts_with(item, u"@@")) {
        return item.substr(1);
    }
    if (item == u"@Invalid()") {
        return {};
    }
    if (starts_with(item, u"@ByteArray(") && item.back() == u')') {
        return item.substr(11, item.size() - 12);
    }
    return item;
}

// A value's text, with QSettings' quotes, escapes and comma lists; a list is
// given back joined with ", ", as the store has always read one.
std::u16string decode_value(std::string_view d, std::size_t from, std::size_t to)
{
    std::u16string text;
    std::vector<std::u16string> list;
    bool is_list = false;
    bool in_quotes = false;
    bool was_quoted = false;
    std::size_t chop_limit = 0;
    std::size_t i = from;
    // One decoder for the whole value: a character cut by an escape or a quote
    // is joined up, and a cut one at the very end is dropped.
    utf8::Decoder from_utf8;

    const auto skip_blanks = [&] {
        while (i < to && (d[i] == ' ' || d[i] == '\t')) {
            ++i;
        }
        chop_limit = text.size();
    };
    // Digits after "\x" or "\0".."\7", as many as there are.
    const auto numeric_escape = [&](int base, int first) {
        int code = first;
        for (; i < to; ++i) {
            const int v = hex_value(d[i]);
            if (v < 0 || v >= base) {
                break;
            }
            code = code * base + v;
        }
        text += static_cast<char16_t>(code);
        chop_limit = text.size();
    };

    skip_blanks();
    while (i < to) {
        const char c = d[i];
        if (c == '\\') {
            ++i;
            if (i >= to) {
                break;
            }
            const char e = d[i++];
            switch (e) {
            case 'a': text += u'\a'; break;
            case 'b': text += u'\b'; break;
            case 'f': text += u'\f'; break;
            case 'n': text += u'\n'; break;
            case 'r': text += u'\r'; break;
            case 't': text += u'\t'; break;
            case 'v': text += u'\v'; break;
            case '"':
            case '?':
            case '\'':
            case '\\': text += static_cast<char16_t>(e); break;
            case 'x':
                if (i < to && hex_value(d[i]) >= 0) {
                    numeric_escape(16, 0);
                    continue;
                }
                break;
            default:
                if (e >= '0' && e <= '7') {
                    numeric_escape(8, e - '0');
                    continue;
                }
                if (is_line_end(e) && i < to && is_line_end(d[i]) && d[i] != e) {
                    ++i;  // a line continued after "\"
                }
                break;  // any other escaped character is dropped
            }
            chop_limit = text.size();
        } else if (c == '"') {
            ++i;
            was_quoted = true;
            in_quotes = !in_quotes;
            if (!in_quotes) {
                skip_blanks();
            }
        } else if (c == ',' && !in_quotes) {
            if (!was_quoted) {
                chop_blanks(text, chop_limit);
            }
            is_list = true;
            list.push_back(std::move(text));
            text.clear();
            was_quoted = false;
            ++i;
            skip_blanks();
        } else {
            std::size_t j = i + 1;
            while (j < to && d[j] != '\\' && d[j] != '"' && d[j] != ',') {
                ++j;
            }
            from_utf8.decode(d.substr(i, j - i), text);
            i = j;
        }
    }
    if (!was_quoted) {
        chop_blanks(text, chop_limit);
    }

    if (!is_list) {
        return plain(text);
    }
    list.push_back(std::move(text));
    std::u16string joined;
    for (std::size_t k = 0; k < list.size(); ++k) {
        if (k > 0) {
            joined += u", ";
        }
        joined += plain(list[k]);
    }
    return joined;
}

bool equals_ignoring_case(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

struct ParsedEntry {
    Line line;
    std::u16string key;
    std::u16string path;
    int header = -1;  // the section header it stands under; -1 before the first
};

struct Header {
    Line line;
    std::u16string name;  // the group QSettings makes of it: "" for [General]
};

struct Parsed {
    std::vector<Header> headers;
    std::vector<ParsedEntry> entries;

    const std::u16string& section_of(const ParsedEntry& entry) const
    {
        static const std::u16string general;
        return entry.header < 0 ? general : headers[static_cast<std::size_t>(entry.header)].name;
    }
};

Parsed parse(std::string_view d)
{
    Parsed parsed;
    std::size_t pos = d.starts_with("\xef\xbb\xbf") ? 3 : 0;
    Line line;
    while (next_line(d, pos, line)) {
        if (d[line.begin] == '[') {
            const std::size_t close = d.find(']', line.begin);
            const std::size_t name_end = close != none && close < line.end ? close : line.end;
            const std::string_view name = trimmed(d.substr(line.begin + 1, name_end - line.begin - 1));
            Header header{line, {}};
            if (equals_ignoring_case(name, "general")) {
                header.name.clear();
            } else if (equals_ignoring_case(name, "%general")) {
                header.name.assign(name.begin() + 1, name.end());
            } else {
                header.name = unescape_name(name);
            }
            parsed.headers.push_back(std::move(header));
            continue;
        }
        if (line.equals == none) {
            continue;  // not an entry; QSettings skips it too
        }
        ParsedEntry entry;
        entry.line = line;
        entry.key = unescape_name(d.substr(line.begin, line.equals - line.begin));
        entry.header = static_cast<int>(parsed.headers.size()) - 1;
        const std::u16string& section = parsed.section_of(entry);
        entry.path = section.empty() ? entry.key : section + u'/' + entry.key;
        parsed.entries.push_back(std::move(entry));
    }
    return parsed;
}

std::u16string value_of(std::string_view d, const ParsedEntry& entry)
{
    return decode_value(d, entry.line.equals + 1, entry.line.end);
}

std::map<std::u16string, std::u16string> values_of(std::string_view d, const Parsed& parsed)
{
    std::map<std::u16string, std::u16string> values;
    for (const ParsedEntry& entry : parsed.entries) {
        values[entry.path] = value_of(d, entry);
    }
    return values;
}

// --- Writing, as QSettings writes ---------------------------------------------

constexpr char hex_digits[] = "0123456789ABCDEF";

std::string encode_name(std::u16string_view name)
{
    std::string out;
    for (const char16_t c : name) {
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                   c == u'-' || c == u'.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex_digits[c / 16];
            out += hex_digits[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += hex_digits[(c >> shift) & 0xF];
            }
        }
    }
    return out;
}

// Where a physical line ends: its line end, or the end of the file.
std::size_t physical_line_end(std::string_view d, std::size_t from)
{
    while (from < d.size() && !is_line_end(d[from])) {
        ++from;
    }
    return from;
}

// The line end to use next to position at: the one that ends that line, else
// the file's first, else "\n".
std::string line_end_near(std::string_view d, std::size_t at)
{
    std::size_t i = physical_line_end(d, at);
    if (i >= d.size()) {
        i = physical_line_end(d, 0);
    }
    if (i >= d.size()) {
        return "\n";
    }
    return d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n' ? std::string("\r\n") : std::string(1, d[i]);
}

// "\x" and the code in lower-case hexadecimal digits, as many as it takes.
std::string hex_escape(char16_t c)
{
    std::string digits;
    do {
        digits.insert(digits.begin(), "0123456789abcdef"[c % 16]);
        c = static_cast<char16_t>(c / 16);
    } while (c != 0);
    return "\\x" + digits;
}

}  // namespace

std::string encode_value(std::u16string_view value)
{
    // A text that starts with "@" would be taken for one of QSettings' marks.
    const std::u16string text = starts_with(value, u"@") ? u'@' + std::u16string(value) : std::u16string(value);
    std::string out;
    bool needs_quotes = false;
    bool escape_next_if_hex_digit = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u';' || c == u',' || c == u'=') {
            needs_quotes = true;
        }
        if (escape_next_if_hex_digit && c < 0x80 && hex_value(static_cast<char>(c)) >= 0) {
            out += hex_escape(c);
            continue;
        }
        escape_next_if_hex_digit = false;
        switch (c) {
        case u'\0':
            out += "\\0";
            escape_next_if_hex_digit = true;
            break;
        case u'\a': out += "\\a"; break;
        case u'\b': out += "\\b"; break;
        case u'\f': out += "\\f"; break;
        case u'\n': out += "\\n"; break;
        case u'\r': out += "\\r"; break;
        case u'\t': out += "\\t"; break;
        case u'\v': out += "\\v"; break;
        case u'"':
        case u'\\':
            out += '\\';
            out += static_cast<char>(c);
            break;
        default:
            if (c <= 0x1F) {
                out += hex_escape(c);
                escape_next_if_hex_digit = true;
            } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                       text[i + 1] <= 0xDFFF) {
                out += utf8::encode(std::u16string_view(text).substr(i, 2));
                ++i;
            } else {
                out += utf8::encode(std::u16string_view(&c, 1));
            }
        }
    }
    if (needs_quotes || (!out.empty() && (out.front() == ' ' || out.back() == ' '))) {
        out = '"' + out + '"';
    }
    return out;
}

std::map<std::u16string, std::u16string> read_all(std::string_view file)
{
    return values_of(file, parse(file));
}

std::optional<std::u16string> read(std::string_view file, std::u16string_view section, std::u16string_view key)
{
    const Parsed parsed = parse(file);
    const std::u16string path = std::u16string(section) + u'/' + std::u16string(key);
    for (auto entry = parsed.entries.rbegin(); entry != parsed.entries.rend(); ++entry) {
        if (entry->path == path) {
            return value_of(file, *entry);
        }
    }
    return std::nullopt;
}

std::optional<std::string> with_value(std::string_view file, std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value)
{
    const Parsed parsed = parse(file);
    const std::u16string path = std::u16string(section) + u'/' + std::u16string(key);
    const std::string encoded = encode_value(value);

    const ParsedEntry* target = nullptr;
    for (const ParsedEntry& entry : parsed.entries) {
        if (entry.path != path) {
            continue;
        }
        // The same path given in another section ("[General]" with "rec_je\pr01",
        // say): which one QSettings reads depends on its internals. Leave it be.
        if (entry.header < 0 || parsed.section_of(entry) != section) {
            return std::nullopt;
        }
        target = &entry;  // the last one counts
    }

    std::string edited(file);
    if (target != nullptr) {
        std::size_t value_begin = target->line.equals + 1;
        while (value_begin < target->line.end && (file[value_begin] == ' ' || file[value_begin] == '\t')) {
            ++value_begin;
        }
        // Blanks before a comment on the same line stay with the comment.
        std::size_t value_end = target->line.end;
        while (value_end > value_begin && (file[value_end - 1] == ' ' || file[value_end - 1] == '\t')) {
            --value_end;
        }
        edited.replace(value_begin, value_end - value_begin, encoded);
    } else {
        // After the last line of the section's last appearance, else a new section.
        int last_header = -1;
        for (std::size_t h = 0; h < parsed.headers.size(); ++h) {
            if (parsed.headers[h].name == section) {
                last_header = static_cast<int>(h);
            }
        }
        const std::string line = encode_name(key) + '=' + encoded;
        if (last_header >= 0) {
            std::size_t after = parsed.headers[static_cast<std::size_t>(last_header)].line.end;
            for (const ParsedEntry& entry : parsed.entries) {
                if (entry.header == last_header) {
                    after = entry.line.end;
                }
            }
            // Past a comment at the end of that line, so that it stays on its line.
            after = physical_line_end(file, after);
            edited.insert(after, line_end_near(file, after) + line);
        } else {
            const std::string eol = line_end_near(file, 0);
            if (!edited.empty()) {
                if (!is_line_end(edited.back())) {
                    edited += eol;
                }
                edited += eol;
            }
            edited += '[' + encode_name(section) + ']' + eol + line + eol;
        }
    }

    // The edit must change this entry and nothing else, as QSettings will read it.
    std::map<std::u16string, std::u16string> expected = values_of(file, parsed);
    expected[path] = value;
    if (values_of(edited, parse(edited)) != expected) {
        return std::nullopt;
    }
    return edited;
}

std::vector<Entry> entries(std::string_view file)
{
    const Parsed parsed = parse(file);
    std::vector<Entry> out;
    out.reserve(parsed.entries.size());
    // Lines are counted as an editor counts them: CR LF, LF and a lone CR each end one.
    int line = 1;
    std::size_t counted_to = 0;
    for (const ParsedEntry& entry : parsed.entries) {
        for (; counted_to < entry.line.begin; ++counted_to) {
            const char c = file[counted_to];
            if (c == '\n' || (c == '\r' && (counted_to + 1 >= file.size() || file[counted_to + 1] != '\n'))) {
                ++line;
            }
        }
        out.push_back({line, parsed.section_of(entry), entry.key, value_of(file, entry)});
    }
    return out;
}

}  // namespace soramina::ini
