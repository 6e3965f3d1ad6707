/*
 * Checks the built-in word lists through builtin_lesson_words() alone, lesson by lesson. Some
 * tests compare the data with literal copies written out here: sizes, the English words in order,
 * and selected meanings and readings. Others walk the entries with for_each_entry() and check
 * rules that hold across the lists, such as distinct words, permitted characters and balanced
 * parentheses. Failures name the entry through where() and show text through utf8(), since UTF-16
 * would not print readably. A deliberate change to a word therefore has to be made in the literal
 * tables here as well.
 */
#include "content/word_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace soramina {
namespace {

// Renders UTF-16 text readably in failure messages (all text is in the BMP).
std::string utf8(std::u16string_view text)
{
    // Each UTF-16 unit is encoded by itself, which is right only within the BMP; the halves of a
    // surrogate pair would not combine into one character.
    std::string out;
    for (const char16_t c : text) {
        const auto u = static_cast<unsigned>(c);
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            // Two bytes carry 5 + 6 bits, enough for everything below 0x800.
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            // Three bytes carry 4 + 6 + 6 bits. U+304B (か) splits into 3, 1 and 0x0B and gives E3
            // 81 8B.
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

// Names an entry for failure messages. Lesson numbers count from 1 but the index from 0, so the
// first word is "lesson 1 [0] bag".
std::string where(int lesson_no, std::size_t index, const WordEntry& entry)
{
    return "lesson " + std::to_string(lesson_no) + " [" + std::to_string(index) + "] " + utf8(entry.english);
}

// Calls check(lesson_no, index, entry) for all 210 entries.
template <typename Check>
void for_each_entry(Check check)
{
    // Visits lessons from 1 upwards and entries in list order, so a test that records first
    // occurrences reports the earlier one as the original.
    for (int lesson_no = 1; lesson_no <= builtin_lesson_count; ++lesson_no) {
        const auto entries = builtin_lesson_words(lesson_no);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            check(lesson_no, i, entries[i]);
        }
    }
}

// Checks each lesson by itself as well as the total, because a word moved from one lesson to
// another would leave the total at 210. The first eight sizes add up to 117 and the last eight to
// 93.
TEST(BuiltinWords, LessonSizesAddUpTo210)
{
    const std::size_t expected_sizes[builtin_lesson_count] = {14, 16, 14, 16, 24, 14, 14, 5,
                                                              19, 9,  7,  5,  14, 20, 11, 8};
    std::size_t total = 0;
    for (int lesson_no = 1; lesson_no <= builtin_lesson_count; ++lesson_no) {
        const std::size_t size = builtin_lesson_words(lesson_no).size();
        // Expectations rather than assertions, so one wrong lesson does not hide the others. The
        // table is indexed from 0, hence the - 1.
        EXPECT_EQ(size, expected_sizes[lesson_no - 1]) << "lesson " << lesson_no;
        total += size;
    }
    EXPECT_EQ(total, 210u);
}

TEST(BuiltinWords, LessonNumbersOutsideOneToSixteenGiveNoWords)
{
    // 0 and 17 sit right next to the valid range. INT_MIN covers a lookup that subtracts 1 before
    // checking the range, which would overflow.
    for (const int lesson_no : {0, 17, -1, 32767, INT_MIN, INT_MAX}) {
        EXPECT_TRUE(builtin_lesson_words(lesson_no).empty()) << "lesson " << lesson_no;
    }
}

// Pins spelling, case and position of each word. A swap of two words inside a lesson passes the
// size and distinctness tests and fails here.
TEST(BuiltinWords, EnglishWordsOfEveryLessonInListOrder)
{
    // clang-format off
    const std::vector<std::vector<std::u16string_view>> expected = {
        {u"bag", u"box", u"cat", u"cup", u"desk", u"dish", u"key", u"pen", u"book", u"cake",
         u"chair", u"notebook", u"table", u"tube"},
        {u"bike", u"car", u"dog", u"food", u"guitar", u"house", u"wall", u"window", u"bird",
         u"plane", u"tree", u"your", u"name", u"yes", u"my", u"no"},
        {u"lesson", u"one", u"is", u"hello", u"this", u"sister", u"hi", u"room", u"it", u"nice",
         u"that", u"computer", u"not", u"brother"},
        {u"two", u"what", u"a", u"face", u"too", u"really", u"big", u"hat", u"an", u"ghost",
         u"elephant", u"picture", u"letter", u"very", u"old", u"Ms"},
        {u"three", u"you", u"are", u"good", u"singer", u"I", u"am", u"from", u"Kenya",
         u"student", u"in", u"town", u"junior", u"high", u"school", u"oh", u"soccer", u"fan",
         u"tennis", u"Japan", u"baseball", u"basketball", u"China", u"USA"},
        {u"number", u"girl", u"boy", u"four", u"five", u"six", u"seven", u"eight", u"nine",
         u"ten", u"eleven", u"twelve", u"thirteen", u"fourteen"},
        {u"fifteen", u"sixteen", u"seventeen", u"eighteen", u"nineteen", u"twenty", u"thirty",
         u"forty", u"fifty", u"sixty", u"seventy", u"eighty", u"ninety", u"hundred"},
        {u"pretty", u"Japanese", u"doll", u"much", u"pencil"},
        {u"champion", u"have", u"toy", u"the", u"like", u"do", u"play", u"every", u"day",
         u"know", u"look", u"well", u"hand", u"some", u"with", u"friend", u"at", u"home",
         u"marble"},
        {u"family", u"mother", u"father", u"grandmother", u"grandfather", u"daughter", u"son",
         u"aunt", u"uncle"},
        {u"Mr", u"go", u"to", u"park", u"Saturday", u"there", u"fun"},
        {u"where", u"pardon", u"next", u"library", u"thanks"},
        {u"we", u"together", u"sky", u"hear", u"me", u"morning", u"human", u"flower", u"field",
         u"see", u"ocean", u"call", u"nature", u"dolphin"},
        {u"and", u"down", u"she", u"little", u"he", u"on", u"they", u"someone", u"who", u"egg",
         u"belt", u"or", u"tie", u"present", u"funny", u"how", u"many", u"birthday", u"year",
         u"teacher"},
        {u"of", u"week", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday",
         u"Sunday", u"today", u"afternoon", u"evening"},
        {u"drum", u"way", u"when", u"practice", u"so", u"get", u"up", u"early"},
    };
    // clang-format on
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(builtin_lesson_count));

    for (int lesson_no = 1; lesson_no <= builtin_lesson_count; ++lesson_no) {
        SCOPED_TRACE("lesson " + std::to_string(lesson_no));
        const auto entries = builtin_lesson_words(lesson_no);
        const auto& words = expected[static_cast<std::size_t>(lesson_no - 1)];
        // Must stop the test on a mismatch: the loop below indexes entries by the expected length
        // and would read past the end of a shorter lesson. Later lessons are then not compared in
        // that run.
        ASSERT_EQ(entries.size(), words.size());
        for (std::size_t i = 0; i < words.size(); ++i) {
            // Both sides are converted so that a failure prints the words themselves.
            EXPECT_EQ(utf8(entries[i].english), utf8(words[i])) << "index " << i;
        }
    }
}

// One row of the exact-match table. The views refer to string literals, which live as long as the
// program, so the rows need no storage of their own.
struct ListedEntry {
    int lesson_no;
    std::u16string_view english;
    std::u16string_view meaning;
    std::u16string_view reading;
};

// Pins chosen entries in full. Each is found by its English word within the stated lesson, so its
// position does not matter here; the order is covered by the test above.
TEST(BuiltinWords, ListedEntriesAreExact)
{
    // An empty reading means the entry's reading is not pinned down here.
    // The escapes spell out characters that have full-width look-alikes: the
    // ASCII blanks around "I" and the ASCII "?" in "pardon".
    const ListedEntry listed[] = {
        {1, u"bag", u"かばん", u"バッグ"},
        {1, u"cat", u"猫(ネコ)", u"キャット"},
        {1, u"cup", u"カップ", u"カップ"},
        {1, u"key", u"鍵(カギ)", u"キー"},
        {1, u"pen", u"ペン", u"ペン"},
        {1, u"tube", u"管、チューブ", u""},
        {2, u"guitar", u"ギター", u"ギター"},
        {2, u"wall", u"壁、へい", u""},
        {2, u"no", u"いいえ", u"ノウ"},
        {3, u"lesson", u"レッスン、課", u""},
        {3, u"is", u"です(主語がthisなどのとき)", u"イズ"},
        {3, u"hello", u"こんにちは", u"ヘロウ"},
        {3, u"hi", u"こんにちは、やあ", u"ハイ"},
        {3, u"computer", u"コンピューター", u"コンピューター"},
        {3, u"not", u"～でない", u"ノット"},
        {4, u"two", u"2", u"トゥー"},
        {4, u"too", u"～もまた", u"トゥー"},
        {4, u"hat", u"(ふちのある)ぼうし", u"ハット"},
        {4, u"an", u"ひとつの(次の語頭が母音のとき)", u"アン"},
        {4, u"elephant", u"象(ゾウ)", u"エレファント"},
        {4, u"Ms", u"～さん(女性に)", u"ミズ"},
        {5, u"you", u"あなたは、あなたたちは", u"ユー"},
        {5, u"are", u"です(主語がyouなどのとき)", u"アー"},
        {5, u"I", u"私は", u"アイ"},
        {5, u"am", u"です(主語が\x0020I\x0020のとき)", u"アム"},
        {5, u"from", u"～から", u"フロム"},
        {5, u"Kenya", u"ケニア", u"ケニア"},
        {5, u"in", u"～の中に、～で", u"イン"},
        {5, u"junior", u"年下の、下の", u"ジーュニァ"},
        {5, u"high", u"高い", u"ハイ"},
        {5, u"fan", u"愛好者", u"ファン"},
        {5, u"tennis", u"テニス", u"テニス"},
        {5, u"Japan", u"日本", u"ジャパン"},
        {5, u"China", u"中国", u"チャイナ"},
        {5, u"USA", u"アメリカ合衆国", u"ユーエスエイ"},
        {8, u"Japanese", u"日本人、日本語", u"ジャパニーズ"},
        {8, u"much", u"たくさんの(量)、たいへん", u"マッチ"},
        {9, u"champion", u"チャンピオン", u"チャンピオン"},
        {9, u"do", u"(否定文・疑問文を作る)", u"ドゥー"},
        {9, u"every", u"すべての、毎～", u"エヴリ"},
        {9, u"know", u"知っている", u"ノウ"},
        {9, u"look", u"見る、見える", u"ルック"},
        {9, u"some", u"いくつかの(肯定文のとき)", u"サム"},
        {9, u"with", u"～といっしょに、～で", u"ウィズ"},
        {9, u"at", u"～で、～に、～を", u"アット"},
        {11, u"Mr", u"～さん(男性に)", u"ミスタ"},
        {11, u"to", u"～へ", u"トゥ"},
        {11, u"Saturday", u"土曜日", u"サタデイ"},
        {11, u"fun", u"おもしろいこと、人", u"ファン"},
        {12, u"pardon", u"許すこと、何ですって\x003F", u"パードン"},
        {13, u"see", u"見る、見える、わかる", u"シー"},
        {14, u"and", u"～と～、そして", u"アンド"},
        {14, u"she", u"彼女は", u"シー"},
        {14, u"on", u"～の上に、～に", u"オン"},
        {14, u"belt", u"ベルト", u"ベルト"},
        {14, u"many", u"たくさんの(数)", u"メニ"},
        {15, u"of", u"～の、～のうちの", u"オブ"},
        {15, u"Monday", u"月曜日", u"マンデイ"},
        {15, u"Tuesday", u"火曜日", u"テューズデイ"},
        {15, u"Wednesday", u"水曜日", u"ウェンズデイ"},
        {15, u"Thursday", u"木曜日", u"サーズデイ"},
        {15, u"Friday", u"金曜日", u"フライデイ"},
        {15, u"Sunday", u"日曜日", u"サンデイ"},
    };

    for (const ListedEntry& want : listed) {
        SCOPED_TRACE("lesson " + std::to_string(want.lesson_no) + " " + utf8(want.english));
        const auto entries = builtin_lesson_words(want.lesson_no);
        // The comparison is exact, including case: "I" would not be found as "i".
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [&](const WordEntry& e) { return e.english == want.english; });
        // Fatal, because found is dereferenced next and the end iterator may not be.
        ASSERT_NE(found, entries.end());
        EXPECT_EQ(utf8(found->meaning), utf8(want.meaning));
        // Rows for tube, wall and lesson leave the reading empty, so only their meanings are
        // compared.
        if (!want.reading.empty()) {
            EXPECT_EQ(utf8(found->reading), utf8(want.reading));
        }
    }
}

// Works in both directions: a number word must mean its digits, and a word outside the table must
// not have a meaning made of digits alone. "two" has to mean "2", while "too" may not.
TEST(BuiltinWords, NumberWordsMeanTheirValueInAsciiDigits)
{
    // Holds 28 words: one to twenty, the tens from thirty to ninety, and hundred.
    const std::map<std::u16string_view, std::u16string_view> numbers = {
        {u"one", u"1"},      {u"two", u"2"},        {u"three", u"3"},     {u"four", u"4"},      {u"five", u"5"},
        {u"six", u"6"},      {u"seven", u"7"},      {u"eight", u"8"},     {u"nine", u"9"},      {u"ten", u"10"},
        {u"eleven", u"11"},  {u"twelve", u"12"},    {u"thirteen", u"13"}, {u"fourteen", u"14"}, {u"fifteen", u"15"},
        {u"sixteen", u"16"}, {u"seventeen", u"17"}, {u"eighteen", u"18"}, {u"nineteen", u"19"}, {u"twenty", u"20"},
        {u"thirty", u"30"},  {u"forty", u"40"},     {u"fifty", u"50"},    {u"sixty", u"60"},    {u"seventy", u"70"},
        {u"eighty", u"80"},  {u"ninety", u"90"},    {u"hundred", u"100"},
    };

    // Keeps views into the entries after the callback has returned, so the word data must outlive
    // the whole walk.
    std::set<std::u16string_view> seen;
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        // all_of is true for an empty range, so an empty meaning counts as digits only and is
        // reported for any word outside the table.
        const bool digits_only = std::all_of(entry.meaning.begin(), entry.meaning.end(),
                                             [](char16_t c) { return c >= u'0' && c <= u'9'; });
        const auto number = numbers.find(entry.english);
        if (number == numbers.end()) {
            EXPECT_FALSE(digits_only) << where(lesson_no, i, entry) << " is not a number word";
            // Leaves only the callback; the walk goes on with the next entry.
            return;
        }
        seen.insert(entry.english);
        EXPECT_EQ(utf8(entry.meaning), utf8(number->second)) << where(lesson_no, i, entry);
    });
    // Without this, a number word missing from every lesson would go unnoticed, since the callback
    // only sees words that are present.
    EXPECT_EQ(seen.size(), numbers.size());
}

// Folding makes words that differ only in capitals collide, so "Polish" and "polish" could not
// both be listed.
TEST(BuiltinWords, EnglishWordsAreDistinctIgnoringCase)
{
    std::map<std::string, std::string> first_seen;
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        std::string folded;
        for (const char16_t c : entry.english) {
            // Only A to Z are folded, and the cast to char keeps just the low byte. That is enough
            // for ASCII letters, which a separate test below requires.
            folded += static_cast<char>(c >= u'A' && c <= u'Z' ? c - u'A' + u'a' : c);
        }
        // emplace leaves an existing key untouched, so on a repeat it->second still names the
        // first place the word was seen.
        const auto [it, inserted] = first_seen.emplace(folded, where(lesson_no, i, entry));
        EXPECT_TRUE(inserted) << where(lesson_no, i, entry) << " repeats " << it->second;
    });
    // The map holds one key per distinct word, so this also fails if the walk visits too few
    // entries.
    EXPECT_EQ(first_seen.size(), 210u);
}

// Words with nearly the same meaning are told apart by a note in parentheses, as with ～さん(女性に) for
// Ms and ～さん(男性に) for Mr. Readings have no such rule: hi and high are both ハイ.
TEST(BuiltinWords, MeaningsAreDistinct)
{
    // The keys are views of the meanings, not copies, so the entries must stay in place until the
    // walk is over.
    std::map<std::u16string_view, std::string> first_seen;
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        const auto [it, inserted] = first_seen.emplace(entry.meaning, where(lesson_no, i, entry));
        EXPECT_TRUE(inserted) << where(lesson_no, i, entry) << ": meaning " << utf8(entry.meaning) << " also used by "
                              << it->second;
    });
    EXPECT_EQ(first_seen.size(), 210u);
}

// Collects the capitalised words first and compares the whole set at the end, which reports both
// an unexpected capital and a name that lost its own.
TEST(BuiltinWords, EnglishWordsAreAsciiLettersAndOnlyTheNamedOnesCapitalised)
{
    const std::set<std::string> capitalised_expected = {
        "Ms",       "I",      "Kenya",   "Japan",     "China",    "USA",    "Japanese", "Mr",
        "Saturday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Sunday",
    };
    // A set drops duplicates silently, so the size shows that no name was typed twice in the list
    // above.
    ASSERT_EQ(capitalised_expected.size(), 15u);

    std::set<std::string> capitalised;
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        // Inside a lambda a failed assertion returns from the lambda only, so the remaining
        // entries are still checked.
        ASSERT_FALSE(entry.english.empty()) << where(lesson_no, i, entry);
        for (const char16_t c : entry.english) {
            const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
            EXPECT_TRUE(letter) << where(lesson_no, i, entry) << " has U+" << std::hex << static_cast<unsigned>(c);
        }
        // Any upper-case letter at all puts the word in the set, so a stray
        // capital in the middle of a word is caught too.
        if (std::any_of(entry.english.begin(), entry.english.end(),
                        [](char16_t c) { return c >= u'A' && c <= u'Z'; })) {
            capitalised.insert(utf8(entry.english));
        }
    });
    // Equality works in both directions: "japan" would be missing from the collected set, and
    // "Bag" would be one too many.
    EXPECT_EQ(capitalised, capitalised_expected);
}

// Lists the characters a meaning may contain. Digits, letters, parentheses, the question mark and
// the blank count only in their ASCII form, so look-alikes such as U+FF08 or the ideographic space
// U+3000 are rejected. The tilde is U+FF5E; the wave dash U+301C looks much the same but is not
// accepted.
bool allowed_in_meaning(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'(' || c == u')' ||
           c == u'?' || c == u' ' || (c >= 0x3041 && c <= 0x3096) ||  // hiragana
           (c >= 0x30A1 && c <= 0x30FC) ||                            // katakana, "・" and "ー"
           (c >= 0x4E00 && c <= 0x9FFF) ||                            // kanji
           c == 0x3001 ||                                             // "、"
           c == 0xFF5E;                                               // "～"
}

// Checks the form of each meaning: length, characters, parentheses that are closed and not nested,
// and renderings separated by U+3001 with none left empty.
TEST(BuiltinWords, MeaningsFollowTheWritingConventions)
{
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        SCOPED_TRACE(where(lesson_no, i, entry) + ": " + utf8(entry.meaning));
        // Length is counted in UTF-16 units, one per character here. The meaning of "an",
        // ひとつの(次の語頭が母音のとき), has exactly 16 and so just fits.
        const std::u16string_view meaning = entry.meaning;
        ASSERT_FALSE(meaning.empty());
        // The results log gives a meaning 16 characters.
        EXPECT_LE(meaning.size(), 16u);

        // Number of parentheses open at this point, 0 or 1 in a correct meaning. 猫(ネコ) goes 0, 1,
        // 0.
        int depth = 0;
        for (std::size_t k = 0; k < meaning.size(); ++k) {
            const char16_t c = meaning[k];
            EXPECT_TRUE(allowed_in_meaning(c))
                << "U+" << std::hex << static_cast<unsigned>(c) << " at " << std::dec << k;
            if (c == u'(') {
                ++depth;
                EXPECT_EQ(depth, 1) << "nested parenthesis at " << k;
            } else if (c == u')') {
                --depth;
                // A closing parenthesis without an opening one takes the depth to -1 and fails
                // here, at its own position, rather than only at the end.
                EXPECT_EQ(depth, 0) << "unopened parenthesis at " << k;
            } else if (c == 0x3001) {
                // A comma at either end would leave a rendering with no text on one side.
                EXPECT_TRUE(k > 0 && k + 1 < meaning.size()) << "empty rendering at " << k;
                // Needed although the line above checks the same bound: a failed expectation does
                // not stop the code, and indexing a view past its end is undefined.
                if (k + 1 < meaning.size()) {
                    EXPECT_NE(meaning[k + 1], u' ') << "space after the comma at " << k;
                    EXPECT_NE(meaning[k + 1], 0x3001) << "empty rendering at " << k;
                }
            }
        }
        // Catches a parenthesis still open when the text ends, which no step of the loop reports.
        EXPECT_EQ(depth, 0) << "unclosed parenthesis";
    });
}

// Stricter than the rule for meanings: U+30FB, the middle dot, is left out between the two ranges,
// while U+30FC, the long vowel mark, is accepted.
TEST(BuiltinWords, ReadingsAreKatakanaOnly)
{
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        SCOPED_TRACE(where(lesson_no, i, entry) + ": " + utf8(entry.reading));
        // An empty reading would pass the loop below without a single check.
        EXPECT_FALSE(entry.reading.empty());
        for (const char16_t c : entry.reading) {
            const bool katakana = (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC;
            EXPECT_TRUE(katakana) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    });
}

// Looks for both the ASCII blank and the ideographic space U+3000. Only the ends count: the
// meaning of "am" has blanks around its "I" in the middle and passes.
TEST(BuiltinWords, NoFieldStartsOrEndsWithABlank)
{
    const auto is_blank = [](char16_t c) { return c == u' ' || c == 0x3000; };
    for_each_entry([&](int lesson_no, std::size_t i, const WordEntry& entry) {
        for (const std::u16string_view field : {entry.meaning, entry.english, entry.reading}) {
            // front() and back() are undefined on an empty view, so this has to come before them.
            if (field.empty()) {
                continue;  // emptiness is checked per column above
            }
            EXPECT_FALSE(is_blank(field.front()) || is_blank(field.back()))
                << where(lesson_no, i, entry) << ": \"" << utf8(field) << "\"";
        }
    });
}

}  // namespace
}  // namespace soramina
