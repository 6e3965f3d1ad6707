// Reading and checking the largest word book a teacher may make: 99 lessons of 99
// words, as a spreadsheet saves it in each encoding the reader takes, from its bytes
// to the checker's report lines. The goal is a median of at most 5 ms.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "content/cp932_table.hpp"
#include "content/word_book.hpp"

namespace soramina {
namespace {

// Rows like a real book's: lesson, English, Japanese meaning with a note, katakana reading.
std::u16string largest_book(char16_t separator)
{
    // A one-character string, because adding a char16_t directly to a u"" literal would move the
    // pointer instead of joining text.
    const std::u16string sep(1, separator);
    std::u16string text = u"課" + sep + u"英語" + sep + u"日本語" + sep + u"読み\r\n";
    for (int lesson = 1; lesson <= word_book_max_lessons; ++lesson) {
        // Two digits with a leading zero, so lesson 7 becomes "Lesson 07". A lesson number above
        // 99 would need a third digit.
        const std::u16string name = u"Lesson " + std::u16string(1, static_cast<char16_t>(u'0' + lesson / 10)) +
                                    std::u16string(1, static_cast<char16_t>(u'0' + lesson % 10));
        for (int word = 1; word <= word_book_max_words; ++word) {
            // Two letters that differ for each word of a lesson: word 1 gives "ab", word 27 gives
            // "bb" and word 99 gives "dv".
            const std::u16string n{static_cast<char16_t>(u'a' + word / 26), static_cast<char16_t>(u'a' + word % 26)};
            text += name + sep + u"word" + n + sep + u"\"意味(いみ)、" + n + u"\"" + sep + u"ワード\r\n";
        }
    }
    return text;
}

// Covers code units up to three bytes long, which is enough for the book's text: 課 (U+8AB2)
// becomes E8 AA B2. A surrogate pair would need joining first.
std::string utf8(const std::u16string& text)
{
    std::string out;
    for (const char16_t c : text) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string utf16le(const std::u16string& text)
{
    // The byte order mark, low byte first.
    std::string out = "\xFF\xFE";
    for (const char16_t c : text) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

// Inverts the reader's own decoding table, so the bytes agree with what it decodes.
std::string cp932(const std::u16string& text)
{
    std::map<char16_t, std::string> bytes_of;
    for (int lead = 0; lead < cp932_lead_count; ++lead) {
        for (int trail = 0; trail < cp932_trail_count; ++trail) {
            // Some characters have more than one byte pair; the first one found is kept.
            if (const std::uint16_t unit = cp932_double_byte[lead][trail]; unit != 0 && !bytes_of.count(unit)) {
                // The lead bytes jump over 0xA0 to 0xDF: index 30 is 0x9F and index 31 is 0xE0.
                bytes_of[unit] = {static_cast<char>(lead < 0x1F ? 0x81 + lead : 0xE0 + lead - 0x1F),
                                  static_cast<char>(0x40 + trail)};
            }
        }
    }
    std::string out;
    for (const char16_t c : text) {
        // at() throws for a character without a double-byte code, so no damaged book gets
        // measured.
        out += c < 0x80 ? std::string(1, static_cast<char>(c)) : bytes_of.at(c);
    }
    return out;
}

// The bytes are built before the loop, so encoding them is not timed.
void read_and_check(benchmark::State& state, const std::string& bytes)
{
    std::size_t lines = 0;
    for (auto _ : state) {
        const WordBook book = read_word_book(bytes, u"largest");
        const std::vector<std::u16string> report = word_book_report(book, u"largest.csv");
        lines += report.size();
        benchmark::DoNotOptimize(report.data());
        // A reader that stops early would look fast, so all 9801 words must arrive.
        if (!book.usable() || book.word_count() != word_book_max_lessons * word_book_max_words) {
            state.SkipWithError("the largest book did not read whole");
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    benchmark::DoNotOptimize(lines);
}

void BM_WordBook99x99Utf8Csv(benchmark::State& state)
{
    read_and_check(state, utf8(largest_book(u',')));
}
void BM_WordBook99x99Cp932Csv(benchmark::State& state)
{
    read_and_check(state, cp932(largest_book(u',')));
}
void BM_WordBook99x99Utf16Tabs(benchmark::State& state)
{
    read_and_check(state, utf16le(largest_book(u'\t')));
}

// Nine repetitions give the median that the goal is set against.
BENCHMARK(BM_WordBook99x99Utf8Csv)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_WordBook99x99Cp932Csv)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_WordBook99x99Utf16Tabs)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace soramina

BENCHMARK_MAIN();
