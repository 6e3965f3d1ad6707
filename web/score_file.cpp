#include "web/score_file.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "content/ini_text.hpp"
#include "content/utf8.hpp"
#include "engine/score.hpp"
#include "engine/text.hpp"

namespace soramina::web {
namespace {

// Fixes the order of the sections on export. Import only checks whether a name is among them, so
// there the sections may come in either order.
constexpr std::u16string_view suffixes_in_file_order[] = {u"ej", u"je"};

// 1..lesson_count for "pr01".."pr16"; nothing for any other key.
std::optional<std::int16_t> lesson_of_key(std::u16string_view key, std::int16_t lesson_count)
{
    // Compares with the keys the engine itself makes instead of reading the number, so a key past
    // the last lesson or in another spelling is not accepted.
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
    // Saved one record after another as the desktop store saves them, the file comes
    // out byte for byte as the desktop program would have written it. A record the
    // desktop could not write so that it reads back the same is left out.
    const std::u16string application = settings_application(catalogue.product_info);
    std::string file;
    for (std::u16string_view suffix : suffixes_in_file_order) {
        const std::u16string section = settings_section(suffix);
        for (std::int16_t lesson = 1; lesson <= catalogue.lesson_count; ++lesson) {
            const std::u16string key = settings_key(lesson);
            const std::u16string value = store.get_setting(application, section, key);
            if (value.empty()) {
                continue;
            }
            if (std::optional<std::string> edited = ini::with_value(file, file_section(group, suffix), key, value)) {
                file = std::move(*edited);
            }
        }
    }
    return utf8::decode(file);
}

ImportOutcome import_score_file(SettingsStore& store, const LessonCatalogue& catalogue, std::u16string_view file,
                                std::u16string_view group)
{
    const std::u16string application = settings_application(catalogue.product_info);
    ImportOutcome outcome;
    // (section, key) -> the value to save, in the order of the file; and every address seen.
    std::map<std::pair<std::u16string, std::u16string>, std::u16string> taken;
    std::vector<std::pair<std::u16string, std::u16string>> order;
    std::set<std::pair<std::u16string, std::u16string>> seen;
    // The file is read as the desktop store reads its own: the same lines, names and values.
    for (ini::Entry& entry : ini::entries(utf8::encode(file))) {
        std::optional<std::u16string> section;  // set only inside [rec_je] and [rec_ej]
        for (std::u16string_view suffix : suffixes_in_file_order) {
            if (entry.section == file_section(group, suffix)) {
                section = settings_section(suffix);
            }
        }
        if (!section) {
            continue;
        }
        const ImportedLine where{entry.line, *section, entry.key};
        if (!lesson_of_key(entry.key, catalogue.lesson_count)) {
            outcome.skipped.push_back(where);
            continue;
        }
        const auto address = std::make_pair(*section, entry.key);
        if (!seen.insert(address).second) {
            outcome.repeated.push_back(where);
        }
        if (!is_score_record(entry.value)) {
            outcome.refused.push_back(where);
            continue;
        }
        if (taken.find(address) == taken.end()) {
            order.push_back(address);
        }
        taken[address] = std::move(entry.value);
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
