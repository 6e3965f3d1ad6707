/*
 * Turns the counts of a run into a percentage and keeps a short history of such scores for each
 * lesson and direction in the settings store. A record is a plain string of four-character
 * entries, newest first, and saving, checking and display all rest on that layout. Saving and
 * reading build the store address with the same three helpers, so a change to one of them cuts the
 * program off from records already saved.
 */
#include "engine/score.hpp"

#include <cmath>

#include "engine/text.hpp"

namespace soramina {
namespace {

constexpr std::size_t title_column_bytes = 30;
constexpr std::size_t record_column_bytes = 20;
// Five entries of entry_chars each; a change to either constant must keep this a whole number of
// entries.
constexpr std::size_t record_max_chars = 20;
constexpr std::size_t entry_chars = 4;

// Nearest integer, halves to the even neighbour, whatever the FPU rounding mode.
double round_half_even(double value)
{
    double whole = std::floor(value);
    const double fraction = value - whole;
    // The fraction is exactly 0.5 for a tie, and then only an odd whole part moves up: 12.5 stays
    // 12, while 37.5 becomes 38.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
        whole += 1.0;
    }
    return whole;
}

// The score right-aligned in three characters, then ":".
std::u16string history_entry(std::int16_t score)
{
    // Padding gives the scores 0 to 100 one length: 5 becomes "  5:" and 100 becomes "100:".
    std::u16string digits = to_decimal(score);
    if (digits.size() < 3) {
        digits.insert(0, 3 - digits.size(), u' ');
    }
    return digits + u":";
}

}  // namespace

std::int16_t compute_score(std::int16_t correct_count, std::int16_t wrong_count)
{
    const int total = correct_count + wrong_count;
    // Avoids dividing zero by zero when a run ends before its first answer.
    if (total == 0) {
        return 0;
    }
    // The product is held in 16 bits, which is exact for up to 327 right answers. One right and
    // seven wrong give 100 / 8 = 12.5, which rounds to 12.
    const auto hundredfold = static_cast<std::int16_t>(correct_count * 100);
    return static_cast<std::int16_t>(round_half_even(static_cast<double>(hundredfold) / total));
}

std::u16string direction_suffix(std::int16_t direction)
{
    return direction == 0 ? u"je" : u"ej";
}

std::u16string settings_application(const ProductInfo& info)
{
    return u"kavora_" + info.product_code + info.edition_code;
}

std::u16string settings_section(std::u16string_view suffix)
{
    return u"rec_" + std::u16string(suffix);
}

std::u16string settings_key(std::int16_t lesson_no)
{
    std::u16string digits = to_decimal(lesson_no);
    // Lesson 3 gives "pr03" and lesson 12 "pr12".
    if (digits.size() < 2) {
        digits.insert(0, 1, u'0');
    }
    return u"pr" + digits;
}

bool save_score(SettingsStore& store, const ProductInfo& info, std::int16_t lesson_no, std::u16string_view suffix,
                std::int16_t score)
{
    const std::u16string application = settings_application(info);
    const std::u16string section = settings_section(suffix);
    const std::u16string key = settings_key(lesson_no);
    const std::u16string old = store.get_setting(application, section, key);
    std::u16string updated = history_entry(score);
    // At most 16 old characters follow the new four, so a full record loses its oldest entry.
    // Score 75 on "100: 90:" gives " 75:100: 90:".
    updated.append(old, 0, record_max_chars - updated.size());
    return store.save_setting(application, section, key, updated);
}

bool is_score_record(std::u16string_view record)
{
    // The length test comes first because the loop reads four characters per entry without
    // checking again.
    if (record.empty() || record.size() > record_max_chars || record.size() % entry_chars != 0) {
        return false;
    }
    for (std::size_t at = 0; at < record.size(); at += entry_chars) {
        const std::u16string_view entry = record.substr(at, entry_chars);
        if (entry[3] != u':') {
            return false;
        }
        std::size_t digits_from = 0;
        while (digits_from < 3 && entry[digits_from] == u' ') {
            ++digits_from;
        }
        // A lone zero is accepted as "  0:", while " 05:" and "000:" are refused.
        if (digits_from == 3 || (entry[digits_from] == u'0' && digits_from < 2)) {
            return false;  // no digit, or a leading zero the program never writes
        }
        int value = 0;
        for (std::size_t i = digits_from; i < 3; ++i) {
            // Also refuses a space after the first digit, as in "1 0:".
            if (entry[i] < u'0' || entry[i] > u'9') {
                return false;
            }
            value = value * 10 + (entry[i] - u'0');
        }
        if (value > 100) {
            return false;
        }
    }
    return true;
}

std::vector<std::u16string> read_score_history(SettingsStore& store, const LessonCatalogue& catalogue,
                                               std::int16_t direction)
{
    const std::u16string application = settings_application(catalogue.product_info);
    const std::u16string section = settings_section(direction_suffix(direction));
    std::vector<std::u16string> records;
    records.reserve(static_cast<std::size_t>(catalogue.lesson_count));
    // Lessons count from 1 but the vector from 0, so lesson n's record is at index n - 1.
    for (std::int16_t lesson = 1; lesson <= catalogue.lesson_count; ++lesson) {
        records.push_back(store.get_setting(application, section, settings_key(lesson)));
    }
    return records;
}

std::u16string format_list_line(std::u16string_view title, std::u16string_view record)
{
    std::u16string line(cp932_prefix(title, title_column_bytes));
    std::size_t title_bytes = cp932_byte_length(line);
    // The rest of the column is filled with ideographic spaces of two bytes each, so an odd title
    // first takes one ASCII space. A 7-byte title becomes 8, then gets (30 - 8) / 2 = 11 wide
    // spaces.
    if (title_bytes % 2 != 0) {
        line += u' ';
        ++title_bytes;
    }
    line.append((title_column_bytes - title_bytes) / 2, u'\u3000');

    line += u"   -> ";

    const std::u16string_view shown = cp932_prefix(record, record_column_bytes);
    line += shown;
    // One-byte spaces fill up the column: an 8-character record gets 12.
    line.append(record_column_bytes - cp932_byte_length(shown), u' ');
    return line;
}

}  // namespace soramina
