#include "web/score_file.hpp"

#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "engine/score.hpp"
#include "engine/text.hpp"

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
    // (section, key) -> the value to save, in the order of the file; and every address seen.
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> taken;
    std::vector<std::pair<std::u16string, std::u16string>> order;
    std::set<std::pair<std::u16string, std::u16string>> seen;
    if (file.substr(0, 1) == u"\uFEFF") {
        file.remove_prefix(1);
    }
    for (int line_no = 1; !file.empty(); ++line_no) {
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
        const std::u16string key(trimmed(line.substr(0, equals)));
        const ImportedLine where{line_no, *section, key};
        if (!lesson_of_key(key, catalogue.lesson_count)) {
            outcome.skipped.push_back(where);
            continue;
        }
        const auto address = std::make_pair(*section, key);
        if (!seen.insert(address).second) {
            outcome.repeated.push_back(where);
        }
        std::u16string value = unescaped_value(trimmed(line.substr(equals + 1)));
        if (!is_score_record(value)) {
            outcome.refused.push_back(where);
            continue;
        }
        if (taken.find(address) == taken.end()) {
            order.push_back(address);
        }
        taken[address] = std::move(value);
    }
    for (const auto& address : order) {
        ++outcome.records;
        if (!store.save_setting(application, address.first, address.second, taken[address])) {
            ++outcome.failed;
        }
    }
    return outcome;
}

namespace {

constexpr std::size_t lines_named = 5;  // a long list ends in "ほか N 件"
constexpr std::size_t key_chars_shown = 16;

std::u16string count_text(std::size_t n)
{
    return to_decimal(static_cast<int>(n));
}

// "3 行目 [rec_je] pr12、4 行目 [rec_je] pr01": the file's own text, shortened, never markup.
std::u16string named_lines(const std::vector<ImportedLine>& lines)
{
    std::u16string out;
    for (std::size_t i = 0; i < lines.size() && i < lines_named; ++i) {
        if (i > 0) {
            out += u"、";
        }
        std::u16string key = lines[i].key.substr(0, key_chars_shown);
        for (char16_t& c : key) {
            if (c < u' ' || c == u'\x7F') {
                c = u'\uFFFD';  // a NUL or line break would cut or break the message
            }
        }
        if (lines[i].key.size() > key_chars_shown) {
            key += u"…";
        }
        out += to_decimal(lines[i].line) + u" 行目 [" + lines[i].section + u"] " + key;
    }
    if (lines.size() > lines_named) {
        out += u" ほか " + count_text(lines.size() - lines_named) + u" 件";
    }
    return out;
}

}  // namespace

std::u16string import_message(const ImportOutcome& outcome)
{
    const int saved = outcome.records - outcome.failed;
    std::u16string message;
    if (saved > 0 || outcome.failed > 0 || !outcome.refused.empty()) {
        message = u"得点記録を " + count_text(static_cast<std::size_t>(saved)) + u" 件読み込みました。";
    } else {
        message = u"このファイルには得点記録がありません。";
    }
    if (outcome.failed > 0) {
        message += count_text(static_cast<std::size_t>(outcome.failed)) + u" 件は保存できませんでした。";
    }
    if (!outcome.refused.empty()) {
        message += u"得点記録の形でない " + count_text(outcome.refused.size()) +
                   u" 件は読み込まず、元の記録を残しました（" + named_lines(outcome.refused) + u"）。";
    }
    if (!outcome.skipped.empty()) {
        message += u"pr01～pr16 でないキー " + count_text(outcome.skipped.size()) + u" 件は読み飛ばしました（" +
                   named_lines(outcome.skipped) + u"）。";
    }
    if (!outcome.repeated.empty()) {
        message += u"同じキーが 2 度以上あります（" + named_lines(outcome.repeated) + u"）。";
    }
    return message;
}

}  // namespace soramina::web
