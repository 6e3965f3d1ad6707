#include "platform/ini_file.hpp"

#include <QStringDecoder>
#include <QStringList>

#include <vector>

namespace soramina::ini {
namespace {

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

struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype equals = -1;  // the first "=" outside quotes
};

bool next_line(const QByteArray& d, qsizetype& pos, Line& line)
{
    const qsizetype n = d.size();
    qsizetype start = pos;
    while (start < n && is_blank(d[start])) {
        ++start;
    }
    line.equals = -1;
    bool quoted = false;
    qsizetype i = start;
    while (i < n) {
        const char c = d[i++];
        if (c == '=') {
            if (!quoted && line.equals < 0) {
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
QString unescape_name(const QByteArray& d, qsizetype from, qsizetype to)
{
    const QString raw = QString::fromUtf8(d.mid(from, to - from).trimmed());
    QString name;
    qsizetype i = 0;
    const qsizetype n = raw.size();
    while (i < n) {
        const char16_t c = raw[i].unicode();
        if (c == u'\\') {
            name += u'/';
            ++i;
            continue;
        }
        if (c == u'%' && i + 1 < n) {
            const bool wide = raw[i + 1] == u'U';
            const qsizetype digits_at = i + (wide ? 2 : 1);
            const int digits = wide ? 4 : 2;
            if (digits_at + digits <= n) {
                int code = 0;
                bool ok = true;
                for (int k = 0; k < digits && ok; ++k) {
                    const char16_t digit = raw[digits_at + k].unicode();
                    const int v = digit < 0x80 ? hex_value(static_cast<char>(digit)) : -1;
                    ok = v >= 0;
                    code = code * 16 + v;
                }
                if (ok) {
                    name += QChar(static_cast<char16_t>(code));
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

void chop_blanks(QString& text, qsizetype limit)
{
    while (text.size() > limit && (text.back() == u' ' || text.back() == u'\t')) {
        text.chop(1);
    }
}

// A value's text, with QSettings' quotes, escapes and comma lists; a list is
// given back joined with ", ", as the store has always read one.
QString decode_value(const QByteArray& d, qsizetype from, qsizetype to)
{
    QString text;
    QStringList list;
    bool is_list = false;
    bool in_quotes = false;
    bool was_quoted = false;
    qsizetype chop_limit = 0;
    qsizetype i = from;
    // One decoder for the whole value: a character cut by an escape or a quote
    // is joined up, and a cut one at the very end is dropped.
    QStringDecoder from_utf8(QStringDecoder::Utf8);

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
        text += QChar(static_cast<char16_t>(code));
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
            case '\\': text += QChar::fromLatin1(e); break;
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
            list.append(text);
            text.clear();
            was_quoted = false;
            ++i;
            skip_blanks();
        } else {
            qsizetype j = i + 1;
            while (j < to && d[j] != '\\' && d[j] != '"' && d[j] != ',') {
                ++j;
            }
            text += from_utf8(QByteArrayView(d.constData() + i, j - i));
            i = j;
        }
    }
    if (!was_quoted) {
        chop_blanks(text, chop_limit);
    }

    // QSettings' own marks: "@@" stands for "@", "@Invalid()" for no value.
    const auto plain = [](const QString& item) {
        if (item.startsWith(u"@@")) {
            return item.mid(1);
        }
        if (item == u"@Invalid()") {
            return QString();
        }
        if (item.startsWith(u"@ByteArray(") && item.endsWith(u')')) {
            return item.mid(11, item.size() - 12);
        }
        return item;
    };
    if (!is_list) {
        return plain(text);
    }
    list.append(text);
    for (QString& item : list) {
        item = plain(item);
    }
    return list.join(u", ");
}

struct Entry {
    Line line;
    QString path;
    int header = -1;  // the section header it stands under; -1 before the first
};

struct Header {
    Line line;
    QString name;  // the group QSettings makes of it: "" for [General]
};

struct Parsed {
    std::vector<Header> headers;
    std::vector<Entry> entries;
};

Parsed parse(const QByteArray& d)
{
    Parsed parsed;
    qsizetype pos = d.startsWith("\xef\xbb\xbf") ? 3 : 0;
    Line line;
    while (next_line(d, pos, line)) {
        if (d[line.begin] == '[') {
            const qsizetype close = d.indexOf(']', line.begin);
            const qsizetype name_end = close >= 0 && close < line.end ? close : line.end;
            const QByteArray name = d.mid(line.begin + 1, name_end - line.begin - 1).trimmed();
            Header header{line, {}};
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                header.name.clear();
            } else if (name.compare("%general", Qt::CaseInsensitive) == 0) {
                header.name = QString::fromLatin1(name.mid(1));
            } else {
                header.name = unescape_name(name, 0, name.size());
            }
            parsed.headers.push_back(header);
            continue;
        }
        if (line.equals < 0) {
            continue;  // not an entry; QSettings skips it too
        }
        const qsizetype key_end = line.equals;
        Entry entry{line, {}, static_cast<int>(parsed.headers.size()) - 1};
        const QString section = entry.header < 0 ? QString() : parsed.headers.back().name;
        const QString key = unescape_name(d, line.begin, key_end);
        entry.path = section.isEmpty() ? key : section + u'/' + key;
        parsed.entries.push_back(entry);
    }
    return parsed;
}

std::map<QString, QString> values_of(const QByteArray& d, const Parsed& parsed)
{
    std::map<QString, QString> values;
    for (const Entry& entry : parsed.entries) {
        values[entry.path] = decode_value(d, entry.line.equals + 1, entry.line.end);
    }
    return values;
}

// --- Writing, as QSettings writes ---------------------------------------------

void append_utf8(QByteArray& out, const QString& text)
{
    out += text.toUtf8();
}

QByteArray encode_name(const QString& name)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray out;
    for (const QChar qc : name) {
        const char16_t c = qc.unicode();
        if (c == u'/') {
            out += '\\';
        } else if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' ||
                   c == u'-' || c == u'.') {
            out += static_cast<char>(c);
        } else if (c <= 0xFF) {
            out += '%';
            out += hex[c / 16];
            out += hex[c % 16];
        } else {
            out += "%U";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += hex[(c >> shift) & 0xF];
            }
        }
    }
    return out;
}

// The line end to use next to position at: the one that ends that line, else
// the file's first, else "\n".
QByteArray line_end_near(const QByteArray& d, qsizetype at)
{
    qsizetype i = at;
    while (i < d.size() && !is_line_end(d[i])) {
        ++i;
    }
    if (i >= d.size()) {
        i = 0;
        while (i < d.size() && !is_line_end(d[i])) {
            ++i;
        }
    }
    if (i >= d.size()) {
        return "\n";
    }
    return d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n' ? QByteArray("\r\n") : QByteArray(1, d[i]);
}

// Where a physical line ends: its line end, or the end of the file.
qsizetype physical_line_end(const QByteArray& d, qsizetype from)
{
    while (from < d.size() && !is_line_end(d[from])) {
        ++from;
    }
    return from;
}

}  // namespace

QByteArray encode_value(const QString& value)
{
    // A text that starts with "@" would be taken for one of QSettings' marks.
    const QString text = value.startsWith(u'@') ? u'@' + value : value;
    QByteArray out;
    bool needs_quotes = false;
    bool escape_next_if_hex_digit = false;
    const auto put_hex_escape = [&out](char16_t c) { out += "\\x" + QByteArray::number(c, 16); };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u';' || c == u',' || c == u'=') {
            needs_quotes = true;
        }
        if (escape_next_if_hex_digit && c < 0x80 && hex_value(static_cast<char>(c)) >= 0) {
            put_hex_escape(c);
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
                put_hex_escape(c);
                escape_next_if_hex_digit = true;
            } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                append_utf8(out, text.mid(i, 2));
                ++i;
            } else {
                append_utf8(out, QString(QChar(c)));
            }
        }
    }
    if (needs_quotes || (!out.isEmpty() && (out.front() == ' ' || out.back() == ' '))) {
        out = '"' + out + '"';
    }
    return out;
}

std::map<QString, QString> read_all(const QByteArray& file)
{
    return values_of(file, parse(file));
}

std::optional<QString> read(const QByteArray& file, const QString& section, const QString& key)
{
    const Parsed parsed = parse(file);
    const QString path = section + u'/' + key;
    for (auto entry = parsed.entries.rbegin(); entry != parsed.entries.rend(); ++entry) {
        if (entry->path == path) {
            return decode_value(file, entry->line.equals + 1, entry->line.end);
        }
    }
    return std::nullopt;
}

std::optional<QByteArray> with_value(const QByteArray& file, const QString& section, const QString& key,
                                     const QString& value)
{
    const Parsed parsed = parse(file);
    const QString path = section + u'/' + key;
    const QByteArray encoded = encode_value(value);

    const Entry* target = nullptr;
    for (const Entry& entry : parsed.entries) {
        if (entry.path != path) {
            continue;
        }
        // The same path given in another section ("[General]" with "rec_je\pr01",
        // say): which one QSettings reads depends on its internals. Leave it be.
        if (entry.header < 0 || parsed.headers[static_cast<std::size_t>(entry.header)].name != section) {
            return std::nullopt;
        }
        target = &entry;  // the last one counts
    }

    QByteArray edited = file;
    if (target != nullptr) {
        qsizetype value_begin = target->line.equals + 1;
        while (value_begin < target->line.end && (file[value_begin] == ' ' || file[value_begin] == '\t')) {
            ++value_begin;
        }
        // Blanks before a comment on the same line stay with the comment.
        qsizetype value_end = target->line.end;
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
        const QByteArray line = encode_name(key) + '=' + encoded;
        if (last_header >= 0) {
            qsizetype after = parsed.headers[static_cast<std::size_t>(last_header)].line.end;
            for (const Entry& entry : parsed.entries) {
                if (entry.header == last_header) {
                    after = entry.line.end;
                }
            }
            // Past a comment at the end of that line, so that it stays on its line.
            after = physical_line_end(file, after);
            edited.insert(after, line_end_near(file, after) + line);
        } else {
            const QByteArray eol = line_end_near(file, 0);
            if (!edited.isEmpty()) {
                if (!is_line_end(edited.back())) {
                    edited += eol;
                }
                edited += eol;
            }
            edited += '[' + encode_name(section) + ']' + eol + line + eol;
        }
    }

    // The edit must change this entry and nothing else, as QSettings will read it.
    std::map<QString, QString> expected = values_of(file, parsed);
    expected[path] = value;
    if (values_of(edited, parse(edited)) != expected) {
        return std::nullopt;
    }
    return edited;
}

}  // namespace soramina::ini
