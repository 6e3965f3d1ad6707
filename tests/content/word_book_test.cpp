/*
 * Feeds whole word-list files, given as raw bytes, to read_word_book and checks what comes back:
 * the encoding found, the lessons and words, and the lines word_book_report makes for a teacher.
 * The tests on real files compare the words themselves through expect_lesson, while the table of
 * cases compares only the report and whether the book is usable. Expected texts are plain UTF-8
 * here and pass through u16 and report, which convert to and from the UTF-16 the book holds. The
 * last test stands apart and compares the CP932 table with the system's converter.
 */
#include "content/word_book.hpp"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "content/cp932_table.hpp"

namespace soramina {
namespace {

// Test files are written in UTF-8 here and turned into the bytes a spreadsheet saves.
std::u16string u16(std::string_view utf8)
{
    // The check on the encoding guards the helper itself: a literal taken for another encoding
    // would make every later comparison meaningless.
    const DecodedText decoded = decode_text(utf8);
    EXPECT_EQ(decoded.encoding, TextEncoding::utf8);
    return decoded.text;
}

std::string utf16le_bom(std::string_view utf8)
{
    std::string out = "\xFF\xFE";
    for (const char16_t c : u16(utf8)) {
        // Low byte first, so 大 (U+5927) is written as 27 59; the big-endian helper below writes 59
        // 27.
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

std::string utf16be_bom(std::string_view utf8)
{
    std::string out = "\xFE\xFF";
    for (const char16_t c : u16(utf8)) {
        out.push_back(static_cast<char>(c >> 8));
        out.push_back(static_cast<char>(c & 0xFF));
    }
    return out;
}

std::vector<std::string> report(const WordBook& book, std::string_view file = "f.csv")
{
    std::vector<std::string> lines;
    for (const std::u16string& line : word_book_report(book, u16(file))) {
        std::string utf8;
        // Turns UTF-16 back into UTF-8 by hand, one unit at a time: 課 (U+8AB2) becomes E8 AA B2.
        // Three bytes are the most it writes, so it suits report lines without surrogate pairs,
        // which is what the cases here expect.
        for (std::size_t i = 0; i < line.size(); ++i) {
            char32_t c = line[i];
            if (c < 0x80) {
                utf8.push_back(static_cast<char>(c));
            } else if (c < 0x800) {
                utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
                utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        lines.push_back(utf8);
    }
    return lines;
}

struct Word {
    std::string english;
    std::string japanese;
    std::string reading;
};

// The index counts from 0 but the number inside the title from 1, so index 0 goes with "・ 1.". A
// failed ASSERT leaves only this function, and the calling test goes on with its next lesson.
void expect_lesson(const WordBook& book, std::size_t index, std::string_view title, const std::vector<Word>& words)
{
    SCOPED_TRACE("lesson " + std::to_string(index + 1));
    ASSERT_LT(index, book.lessons.size());
    ASSERT_EQ(book.catalogue.lesson_titles.size(), book.lessons.size());
    EXPECT_EQ(book.catalogue.lesson_titles[index], u16(title));
    const WordList& list = book.lessons[index];
    // The stored count and the three parallel lists must agree before the loop indexes them; a
    // word without a reading still has an empty entry in reading_list.
    ASSERT_EQ(list.word_count, static_cast<std::int16_t>(words.size()));
    ASSERT_EQ(list.answer_list.size(), words.size());
    ASSERT_EQ(list.prompt_list.size(), words.size());
    ASSERT_EQ(list.reading_list.size(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_EQ(list.answer_list[i], u16(words[i].english)) << i;
        EXPECT_EQ(list.prompt_list[i], u16(words[i].japanese)) << i;
        EXPECT_EQ(list.reading_list[i], u16(words[i].reading)) << i;
    }
}

// Files as the tools teachers use save them.
TEST(WordBookRealFiles, ExcelCsvOnJapaneseWindowsIsCp932WithCrLf)
{
    // As saved (glibc iconv -f UTF-8 -t CP932 of the rows in the comments), so that the
    // test also runs where no CP932 converter exists (the WebAssembly build):
    // 課,英語,日本語,読み,, / Lesson 1,dog,犬,ドッグ,, / Lesson 1,cat,猫(ネコ),キャット,, /
    // Lesson 2,not,～でない,ノット,, / ,,,,, / Lesson 1,ｶﾀｶﾅ,半角,,,
    const std::string bytes = "\x89\xDB,\x89p\x8C\xEA,\x93\xFA\x96{\x8C\xEA,\x93\xC7\x82\xDD,,\r\n"
                              "Lesson 1,dog,\x8C\xA2,\x83h\x83"
                              "b\x83O,,\r\n"
                              "Lesson 1,cat,\x94L(\x83l\x83R),\x83L\x83\x83\x83"
                              "b\x83g,,\r\n"
                              "Lesson 2,not,\x81`\x82\xC5\x82\xC8\x82\xA2,\x83m\x83"
                              "b\x83g,,\r\n"
                              ",,,,,\r\n"
                              "Lesson 1,\xB6\xC0\xB6\xC5,\x94\xBC\x8Ap,,,\r\n";
    // The literals above are broken off after \x83 where the next byte is the letter b, since b is
    // a hex digit and would otherwise be read as part of the escape.
    const WordBook book = read_word_book(bytes, u"unit1");
    EXPECT_EQ(book.encoding, TextEncoding::cp932);
    // Four words from six rows: the header and the row of bare commas count for nothing, and the
    // empty row brings no message either.
    EXPECT_EQ(report(book), std::vector<std::string>{"f.csv: 単語帳「unit1」 2課 4語"});
    // The last row names Lesson 1 again after Lesson 2 and joins the lesson already there instead
    // of opening a third. Its half-width katakana stay half-width.
    expect_lesson(book, 0, "・ 1.　Lesson 1",
                  {{"dog", "犬", "ドッグ"}, {"cat", "猫(ネコ)", "キャット"}, {"ｶﾀｶﾅ", "半角", ""}});
    expect_lesson(book, 1, "・ 2.　Lesson 2", {{"not", "～でない", "ノット"}});
    // The file's stem goes into the subtitle; the title stays the product's own name.
    EXPECT_EQ(book.catalogue.product_info.subtitle, u"unit1");
    EXPECT_EQ(book.catalogue.product_info.title, u"ソラミナ");
    EXPECT_EQ(book.catalogue.lesson_count, 2);
}

TEST(WordBookRealFiles, ExcelUnicodeTextIsUtf16WithTabs)
{
    // The header decides which column is which, here meaning, English, lesson. Quotes inside a
    // cell that does not begin with one are kept, doubled quotes in a quoted cell become single
    // ones, and a quoted tab turns into a space without a note.
    const std::string bytes = utf16le_bom("意味\t英語\tレッスン\r\n"
                                          "大きい \"犬\"\t\"a \"\"big\"\" dog\"\tU3\r\n"
                                          "\"1\t2\"\ttwo\tU3\r\n");
    const WordBook book = read_word_book(bytes, u"words");
    EXPECT_EQ(book.encoding, TextEncoding::utf16le);
    EXPECT_EQ(report(book), std::vector<std::string>{"f.csv: 単語帳「words」 1課 2語"});
    expect_lesson(book, 0, "・ 1.　U3", {{"a \"big\" dog", "大きい \"犬\"", ""}, {"two", "1 2", ""}});

    // With no lesson column, all words form one lesson named after the stem.
    const WordBook big_endian = read_word_book(utf16be_bom("英語\t日本語\nsun\t太陽\n"), u"be");
    EXPECT_EQ(big_endian.encoding, TextEncoding::utf16be);
    expect_lesson(big_endian, 0, "・ 1.　be", {{"sun", "太陽", ""}});
}

TEST(WordBookRealFiles, GoogleSheetsCsvIsUtf8WithQuotedCells)
{
    // No byte-order mark, CR LF between rows, none after the last, quotes only where needed.
    const std::string bytes = "Unit,Term,Definition,Pronunciation\r\n"
                              "Unit 3,\"hello, hi\",\"こんにちは\",ヘロウ\r\n"
                              "Unit 3,bird,\"鳥\r\n(トリ)\",バード\r\n"
                              "Unit 4,fun,\"おもしろいこと、人\",";
    const WordBook book = read_word_book(bytes, u"Sheet1");
    EXPECT_EQ(book.encoding, TextEncoding::utf8);
    EXPECT_EQ(report(book), (std::vector<std::string>{"f.csv: 単語帳「Sheet1」 2課 3語",
                                                      "f.csv:3: 注意: 「Definition」の改行を空白にしました"}));
    expect_lesson(book, 0, "・ 1.　Unit 3", {{"hello, hi", "こんにちは", "ヘロウ"}, {"bird", "鳥 (トリ)", "バード"}});
    expect_lesson(book, 1, "・ 2.　Unit 4", {{"fun", "おもしろいこと、人", ""}});
}

TEST(WordBookRealFiles, FlashcardExportWithSeparatorAndHtmlLines)
{
    const std::string bytes = "#separator:tab\n"
                              "#html:true\n"
                              "#tags column:3\n"
                              "apple\tりんご\tfruit\n"
                              "<b>grape</b>\tぶどう&nbsp;\tfruit\tグレイプ\n";
    // The tags line takes column 3 out, so "fruit" is not read as a reading and column 4 is used
    // instead. The first row has no column 4, which leaves its reading empty.
    const WordBook book = read_word_book(bytes, u"deck");
    EXPECT_EQ(report(book), std::vector<std::string>{"f.csv: 単語帳「deck」 1課 2語"});
    // Cells stay the text they are: markup is never read as markup.
    expect_lesson(book, 0, "・ 1.　deck", {{"apple", "りんご", ""}, {"<b>grape</b>", "ぶどう&nbsp;", "グレイプ"}});
}

// The name becomes part of the test's name in GoogleTest, so it must be unique and hold only
// letters, digits and underscores.
struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> expected;  // the checker's lines for "f.csv"
};

class WordBookCases : public ::testing::TestWithParam<Case> {};

TEST_P(WordBookCases, ReportIsAsExpected)
{
    const Case& c = GetParam();
    const WordBook book = read_word_book(c.bytes, u"stem");
    EXPECT_EQ(report(book), c.expected);
    // A usable book's report opens with the summary line, and a book with an error has no summary.
    // Notes marked 注意 may follow the summary and leave the book usable. The empty() test keeps
    // front() from being called on an empty list.
    EXPECT_EQ(book.usable(), !c.expected.empty() && c.expected.front().starts_with("f.csv: 単語帳"));
}

std::string lines_of_words(int lessons, int words, const std::string& eol = "\n")
{
    std::string out = "lesson,english,japanese" + eol;
    for (int l = 1; l <= lessons; ++l) {
        for (int w = 1; w <= words; ++w) {
            out += "L" + std::to_string(l) + ",w" + std::to_string(w) + ",意味" + std::to_string(w) + eol;
        }
    }
    return out;
}

// Line numbers count every line of the file from 1, the # lines and the header included. Cells are
// cut before duplicates are looked for: two words that differ only in their 17th character both
// become "abcdefghijklmnop", and the second is then an error. Bytes with NULs in them need the
// explicit length, as a string built from the bare literal ends at the first NUL.
const Case cases[] = {
    {"no_header_is_one_lesson", "dog,犬,ドッグ\ncat,猫\n", {"f.csv: 単語帳「stem」 1課 2語"}},
    {"utf8_bom",
     "\xEF\xBB\xBF"
     "dog,犬\n",
     {"f.csv: 単語帳「stem」 1課 1語"}},
    {"semicolon_from_first_row", "english;japanese\n\"a;b\";犬\n", {"f.csv: 単語帳「stem」 1課 1語"}},
    {"a_word_row_named_like_columns_is_a_word", "lesson,レッスン、課\nword,単語\n", {"f.csv: 単語帳「stem」 1課 2語"}},
    {"title_line", "#title: 第3課の単語\ndog,犬\n", {"f.csv: 単語帳「第3課の単語」 1課 1語"}},
    {"title_line_saved_by_a_spreadsheet",
     "#書名:夏の単語,,\r\n課,英語,日本語\r\n1,dog,犬\r\n",
     {"f.csv: 単語帳「夏の単語」 1課 1語"}},
    {"japanese_title_line_fullwidth_colon", "#書名：夏の単語\r\ndog,犬\r\n", {"f.csv: 単語帳「夏の単語」 1課 1語"}},
    {"separator_line_overrides_first_row", "#separator:semicolon\ndog, big;犬\n", {"f.csv: 単語帳「stem」 1課 1語"}},
    {"unknown_separator",
     "#separator:pipe\ndog|犬\n",
     {"f.csv:1: #separator: の「pipe」は使えません（tab、comma、semicolon のどれか）", "f.csv:2: 「日本語」が空です"}},
    {"blank_lesson_cell_continues_the_lesson_above",
     "課,英語,日本語\n1,dog,犬\n,cat,猫\n2,sun,太陽\n,moon,月\n",
     {"f.csv: 単語帳「stem」 2課 4語"}},
    {"empty_english_and_missing_meaning",
     "課,英語,日本語\n1,,犬\n1,cat\n1,sun,太陽\n",
     {"f.csv:2: 「英語」が空です", "f.csv:3: 「日本語」が空です"}},
    {"row_without_either_side_is_skipped",
     "課,英語,日本語,読み\n1,dog,犬\n2,,,ヨミ\n",
     {"f.csv: 単語帳「stem」 1課 1語", "f.csv:3: 注意: 「英語」も「日本語」も空なので、この行は読みません"}},
    {"duplicates_within_a_lesson",
     "lesson,word,meaning\n1,dog,犬\n1,dog,いぬ\n1,cat,犬\n2,dog,犬\n",
     {"f.csv:3: 「word」の「dog」は同じ課の2行目にもあります",
      "f.csv:4: 「meaning」の「犬」は同じ課の2行目にもあります"}},
    {"long_cells_are_cut",
     "英語,日本語,読み\nextraordinarily-long,ひとつの(次の語頭が母音のとき)です,アイウエオカキクケコサシスセソタチ\n",
     {"f.csv: 単語帳「stem」 1課 1語",
      "f.csv:2: 注意: 「英語」が長いので「extraordinarily-」までにしました（16文字まで）",
      "f.csv:2: 注意: 「日本語」が長いので「ひとつの(次の語頭が母音のとき)」までにしました（16文字まで）",
      "f.csv:2: 注意: 「読み」が長いので「アイウエオカキクケコサシスセソタ」までにしました（16文字まで）"}},
    {"cut_that_makes_a_duplicate",
     "英語,日本語\nabcdefghijklmnopX,1\nabcdefghijklmnopY,2\n",
     {"f.csv:2: 注意: 「英語」が長いので「abcdefghijklmnop」までにしました（16文字まで）",
      "f.csv:3: 注意: 「英語」が長いので「abcdefghijklmnop」までにしました（16文字まで）",
      "f.csv:3: 「英語」の「abcdefghijklmnop」は同じ課の2行目にもあります"}},
    {"long_title_is_cut",
     "#title:とても長い書名とても長い書名とても長い書名\ndog,犬\n",
     {"f.csv: 単語帳「とても長い書名とても長い書名とても長」 1課 1語",
      "f.csv:1: 注意: 書名が長いので「とても長い書名とても長い書名とても長」までにしました（全角18文字まで）"}},
    {"long_lesson_name_is_cut",
     "課,英語,日本語\nLet's Talk about our family,dog,犬\n",
     {"f.csv: 単語帳「stem」 1課 1語", "f.csv:2: 注意: 課の名前が長いので「Let's Talk about our fa」までにしました"}},
    {"extra_columns_without_header",
     "dog,犬,ドッグ,memo\ncat,猫,キャット,memo\n",
     {"f.csv: 単語帳「stem」 1課 2語",
      "f.csv:1: 注意: 見出しの行がないので、英語・日本語・読みの3列より後は読みません"}},
    {"unclosed_quote", "dog,\"犬\ncat,猫\n", {"f.csv:1: 引用符「\"」が閉じられていません"}},
    {"emoji", "dog,犬\U0001F436\n", {"f.csv:1: 「日本語」に使えない文字（絵文字など）があります"}},
    {"empty_file", "", {"f.csv: 単語がありません"}},
    {"header_only", "#title:x\r\n英語,日本語\r\n\r\n", {"f.csv: 単語がありません"}},
    {"latin1_bytes_are_refused",
     "caf\xE9,\x83\x52\x81\x5B\x83\x71\xFF\n",
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"utf16_without_mark_is_refused",
     std::string("d\0o\0g\0,\0", 8),
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"cp932_lead_byte_cut_off",
     "dog,\x8C\xA2\x8C",
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"utf16_odd_length",
     "\xFF\xFE"
     "d\0o",
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"utf16_lone_surrogate",
     std::string("\xFF\xFE"
                 "d\0\x00\xD8,\0",
                 8),
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"overlong_utf8_is_not_utf8_nor_cp932",
     "dog,\xC0\x80\n",
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"a_png_is_refused",
     std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
     {"f.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"}},
    {"most_lessons_and_words", lines_of_words(99, 99), {"f.csv: 単語帳「stem」 99課 9801語"}},
    {"one_lesson_too_many", lines_of_words(100, 1), {"f.csv:101: 課が多すぎます（99課まで）"}},
    {"one_word_too_many", lines_of_words(1, 100, "\r\n"), {"f.csv:101: 「L1」の単語が多すぎます（1課に99語まで）"}},
    {"over_one_megabyte", std::string(word_book_max_bytes + 1, 'a'), {"f.csv: ファイルが大きすぎます（1 MB まで）"}},
};

INSTANTIATE_TEST_SUITE_P(Table, WordBookCases, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(WordBookReport, FileWideProblemsHaveNoLineAndTheTitleComesFromTheStem)
{
    // A lone 0x80 cannot be decoded, yet the book still gets its title from the stem, with the
    // blanks around it removed.
    const WordBook book = read_word_book("\x80", u"  第2回  ");
    EXPECT_FALSE(book.usable());
    EXPECT_EQ(book.title, u"第2回");
    EXPECT_EQ(book.catalogue.lesson_count, 0);
    EXPECT_EQ(
        report(book, "/home/t/単語.csv"),
        std::vector<std::string>{
            "/home/t/単語.csv: 文字コードが読み取れません（UTF-8、UTF-16、Shift_JIS のどれかで保存してください）"});
}

TEST(WordBookReport, FileWideProblemsComeFirst)
{
    // The only row has a reading but neither side of a word, so it is skipped and no words remain.
    // The error about the whole file is listed ahead of the note that led to it.
    EXPECT_EQ(report(read_word_book("英語,日本語,読み\n,,ヨミ\n", u"s")),
              (std::vector<std::string>{"f.csv: 単語がありません",
                                        "f.csv:2: 注意: 「英語」も「日本語」も空なので、この行は読みません"}));
}

TEST(WordBookReport, AHashLineAfterTheFirstRowIsARow)
{
    // Lines with # act as settings only ahead of the first row. Here the second line is an
    // ordinary word, and the title stays the stem.
    const WordBook book = read_word_book("dog,犬\n#title:late,遅い\n", u"s");
    EXPECT_EQ(book.title, u"s");
    expect_lesson(book, 0, "・ 1.　s", {{"dog", "犬", ""}, {"#title:late", "遅い", ""}});
}

// The checked-in table is glibc's CP932, pair by pair (private-use codes left out).
TEST(Cp932Table, AgreesWithIconvForEveryDoubleBytePair)
{
#ifdef __EMSCRIPTEN__
    // The skip returns at run time only; the iconv code below is still compiled in that build.
    GTEST_SKIP() << "no CP932 converter in the WebAssembly C library; the native run compares";
#endif
    // Naming the byte order keeps iconv from writing a byte-order mark, which would upset the
    // two-byte check below.
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    int mapped = 0;
    for (int lead = 0; lead < cp932_lead_count; ++lead) {
        for (int trail = 0; trail < cp932_trail_count; ++trail) {
            // Lead bytes come in two runs, 81 to 9F and from E0 up, with the single-byte codes
            // between them left out: index 0x1E gives 9F and 0x1F gives E0. Trail index 0 is byte
            // 40. So 犬, bytes 8C A2, sits at [0x0B][0x62].
            char in[2] = {static_cast<char>(lead < 0x1F ? 0x81 + lead : 0xE0 + lead - 0x1F),
                          static_cast<char>(0x40 + trail)};
            // Zeroed for each pair, so that unit below has a defined value even when iconv writes
            // nothing.
            unsigned char out[8] = {};
            char* in_p = in;
            char* out_p = reinterpret_cast<char*>(out);
            std::size_t in_left = 2;
            std::size_t out_left = sizeof out;
            // Puts the converter back into its initial state, so that a pair it rejected cannot
            // affect the next one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // iconv moves the pointers and lowers the counts, which is why they are set up afresh
            // for each pair. Exactly two bytes written means one UTF-16 unit; a pair that converts
            // to more than that does not count as a character.
            const bool ok = iconv(cd, &in_p, &in_left, &out_p, &out_left) != static_cast<std::size_t>(-1) &&
                            sizeof out - out_left == 2;
            const auto unit = static_cast<std::uint16_t>(out[0] | out[1] << 8);
            const bool drawn = ok && unit >= 0x80 && (unit < 0xE000 || unit > 0xF8FF);
            // Zero in the table stands for "no character", so pairs that iconv rejects, and those
            // it maps below 0x80 or into the private-use range, must all hold 0.
            EXPECT_EQ(cp932_double_byte[lead][trail], drawn ? unit : 0) << std::hex << lead << " " << trail;
            mapped += drawn;
        }
    }
    iconv_close(cd);
    // Without this floor the test would also pass if iconv refused every pair and the table were
    // all zeros.
    EXPECT_GT(mapped, 7000);
}

}  // namespace
}  // namespace soramina
