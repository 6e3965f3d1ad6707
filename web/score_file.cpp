#include "web/score_file.hpp"

#include <optional>
#include <vector>

#include "engine/score.hpp"

namespace soramina::web {
namespace {

constexpr std::u16string_view suffixes_in_file_order[] = {u"ej", u"je"};

std::u16string quoted(std::u16string_view value)
{
    std::u16string out = u"\"";
    for (char16_t c : value) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
        }
        out += c;
    }
    out += u'"';
    return out;
}

std::u16string_view trimmed(std::u16string_view text)
{
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

int hex_digit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// A value as the desktop's settings library reads it: quoted parts keep their
// spaces, backslash escapes (\" \\ \n \t \xhhhh) are undone, and an unquoted
// comma separates list items, which come back joined by ", ".
std::u16string unescaped_value(std::u16string_view raw)
{
    std::vector<std::u16string> items(1);
    bool in_quotes = false;
    std::u16string pending_spaces;  // blanks outside quotes count only between words
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char16_t c = raw[i];
        if (c == u'"') {
            items.back() += pending_spaces;
            pending_spaces.clear();
            in_quotes = !in_quotes;
        } else if (c == u'\\' && i + 1 < raw.size()) {
            items.back() += pending_spaces;
            pending_spaces.clear();
            const char16_t e = raw[++i];
            if (e == u'n') {
                items.back() += u'\n';
            } else if (e == u't') {
                items.back() += u'\t';
            } else if (e == u'r') {
                items.back() += u'\r';
            } else if (e == u'x') {
                char16_t code = 0;
                int digits = 0;
                while (digits < 4 && i + 1 < raw.size() && hex_digit(raw[i + 1]) >= 0) {
                    code = static_cast<char16_t>(code * 16 + hex_digit(raw[++i]));
                    ++digits;
                }
                items.back() += code;
            } else {
                items.back() += e;
            }
        } else if (!in_quotes && c == u',') {
            pending_spaces.clear();
            items.emplace_back();
        } else if (!in_quotes && (c == u' ' || c == u'\t')) {
            if (!items.back().empty()) {
                pending_spaces += c;
            }
        } else {
            items.back() += pending_spaces;
            pending_spaces.clear();
            items.back() += c;
        }
    }
    std::u16string joined;
    for (std::size_t k = 0; k < items.size(); ++k) {
        if (k > 0) {
            joined += u", ";
        }
        joined += items[k];
    }
    return joined;
}

// 1..lesson_count for "pr01".."pr16"; nothing for any other key.
std::optional<std::int16_t> lesson_of_key(std::u16string_view key, std::int16_t lesson_count)
{
    for (std::int16_t lesson = 1; lesson <= lesson_count; ++lesson) {
        if (key == settings_key(lesson)) {
            return lesson;
        }
    }
    return std::nullopt;
}

// A section's name in the file: the record's section, inside the group when there is one.
std::u16string file_section(std::u16string_view group, std::u16string_view suffix)
{
    return group.empty() ? settings_section(suffix) : std::u16string(group) + u"/" + settings_section(suffix);
}

}  // namespace

std::u16string export_score_file(SettingsStore& store, const LessonCatalogue& catalogue, std::u16string_view group)
{
    const std::u16string application = settings_application(catalogue.product_info);
    std::u16string file;
    for (std::u16string_view suffix : suffixes_in_file_order) {
        const std::u16string section = settings_section(suffix);
        std::u16string lines;
        for (std::int16_t lesson = 1; lesson <= catalogue.lesson_count; ++lesson) {
            const std::u16string key = settings_key(lesson);
            const std::u16string value = store.get_setting(application, section, key);
            if (!value.empty()) {
                lines += key + u"=" + quoted(value) + u"\n";
            }
        }
        if (!lines.empty()) {
            if (!file.empty()) {
                file += u"\n";
            }
            file += u"[" + file_section(group, suffix) + u"]\n" + lines;
        }
    }
    return file;
}

ImportOutcome import_score_file(SettingsStore& store, const LessonCatalogue& catalogue, std::u16string_view file,
                                std::u16string_view group)
{
    const std::u16string application = settings_application(catalogue.product_info);
    ImportOutcome outcome;
    std::optional<std::u16string> section;  // set only inside [rec_je] and [rec_ej]
    if (file.substr(0, 1) == u"\uFEFF") {
        file.remove_prefix(1);
    }
    while (!file.empty()) {
        const std::size_t end = file.find(u'\n');
        const std::u16string_view line = trimmed(file.substr(0, end));
        file.remove_prefix(end == std::u16string_view::npos ? file.size() : end + 1);
        if (line.empty() || line.front() == u';' || line.front() == u'#') {
            continue;
        }
        if (line.front() == u'[') {
            section.reset();
            const std::u16string_view name = line.substr(1, line.find(u']') - 1);
            for (std::u16string_view suffix : suffixes_in_file_order) {
                if (name == file_section(group, suffix)) {
                    section = settings_section(suffix);
                }
            }
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!section || equals == std::u16string_view::npos) {
            continue;
        }
        if (!lesson_of_key(trimmed(line.substr(0, equals)), catalogue.lesson_count)) {
            continue;
        }
        const std::u16string key(trimmed(line.substr(0, equals)));
        const std::u16string value = unescaped_value(trimmed(line.substr(equals + 1)));
        ++outcome.records;
        if (!store.save_setting(application, *section, key, value)) {
            ++outcome.failed;
        }
    }
    return outcome;
}

}  // namespace soramina::web
