#include "web/score_file.hpp"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "support/memory_settings_store.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;

class ScoreFileTest : public ::testing::Test {
protected:
    ScoreFileTest()
    {
        // The test framework builds a new fixture for each test, so every test starts with a
        // filled catalogue and an empty store.
        init_product_info(catalogue_);
        init_lesson_titles(catalogue_);
    }

    std::u16string value(std::u16string_view section, std::u16string_view key)
    {
        return store_.get_setting(u"kavora_vexotazu", section, key);
    }
    void put(std::u16string_view section, std::u16string_view key, std::u16string_view v)
    {
        store_.save_setting(u"kavora_vexotazu", section, key, v);
    }

    LessonCatalogue catalogue_;
    MemorySettingsStore store_;
};

TEST_F(ScoreFileTest, ExportWritesBothSectionsInTheDesktopFormat)
{
    put(u"rec_je", u"pr03", u" 60:  5:100: 85: 90:");
    put(u"rec_je", u"pr12", u"100:");
    put(u"rec_ej", u"pr16", u"  0:");
    EXPECT_EQ(web::export_score_file(store_, catalogue_),
              u"[rec_ej]\npr16=\"  0:\"\n\n[rec_je]\npr03=\" 60:  5:100: 85: 90:\"\npr12=100:\n");
}

TEST_F(ScoreFileTest, ExportOfNothingIsEmptyAndOfOddTextEscapesIt)
{
    EXPECT_EQ(web::export_score_file(store_, catalogue_), u"");
    put(u"rec_je", u"pr01", u"a\"b\\c");
    EXPECT_EQ(web::export_score_file(store_, catalogue_), u"[rec_je]\npr01=a\\\"b\\\\c\n");
}

TEST_F(ScoreFileTest, ImportReadsValuesAsTheDesktopWritesThem)
{
    struct Case {
        std::u16string_view line;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"pr01=\" 60:  5:100: 85: 90:\"", u" 60:  5:100: 85: 90:"},
        {u"pr01=100: 90:", u"100: 90:"},          // unquoted, inner blank kept
        {u"pr01 = \"  5:\"  ", u"  5:"},          // blanks around key and value
        {u"pr01=\"\\x20\\x38\\x35:\"", u" 85:"},  // the desktop library's \x escapes
        {u"pr01=\" 60:\"\r", u" 60:"},            // a Windows line end
    };
    for (const Case& c : cases) {
        MemorySettingsStore store;
        const auto outcome = web::import_score_file(store, catalogue_, u"[rec_je]\n" + std::u16string(c.line) + u"\n");
        EXPECT_EQ(outcome.records, 1) << std::string(c.line.begin(), c.line.end());
        EXPECT_TRUE(outcome.refused.empty()) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01"), c.expected)
            << std::string(c.line.begin(), c.line.end());
    }
}

// The file means to the import what it means to the desktop store: comments after a
// value, escaped names, escapes in values, and line ends of every kind.
TEST_F(ScoreFileTest, ImportReadsTheFileAsTheDesktopStoreReadsIt)
{
    struct Case {
        std::u16string_view file;
        std::u16string_view section;
        std::u16string_view key;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"[rec_je]\npr01=100: ; 先生のメモ\n", u"rec_je", u"pr01", u"100:"},
        {u"[rec%5Fje]\npr%301=\" 85:\"\n", u"rec_je", u"pr01", u" 85:"},
        {u"[rec_ej]\npr02=\\x31\\x30\\x30:\n", u"rec_ej", u"pr02", u"100:"},
        {u"[rec_je]\rpr03=\" 70:\"\r[rec_ej]\rpr03=\" 10:\"", u"rec_ej", u"pr03", u" 10:"},
        {u"[rec_je]\npr04=\" 60:\n 50:\"\npr04=\" 40:\"\n", u"rec_je", u"pr04", u" 40:"},
    };
    for (const Case& c : cases) {
        const std::string shown(c.file.begin(), c.file.end());
        MemorySettingsStore store;
        web::import_score_file(store, catalogue_, c.file);
        EXPECT_EQ(store.get_setting(u"kavora_vexotazu", c.section, c.key), c.expected) << shown;
    }

    // Lines are named as an editor numbers them, a lone CR ending one too.
    const auto outcome = web::import_score_file(store_, catalogue_, u"[rec_je]\rpr01=oops\r\npr02=\"x\ny\"\npr03=1\n");
    ASSERT_EQ(outcome.refused.size(), 3u);
    EXPECT_EQ(outcome.refused[0].line, 2);
    EXPECT_EQ(outcome.refused[1].line, 3);
    EXPECT_EQ(outcome.refused[2].line, 5);
}

// A value the program could not have written is refused, named by its key and line,
// and the record already stored stays.
TEST_F(ScoreFileTest, ImportRefusesWhatIsNoScoreRecordAndKeepsTheStoredOne)
{
    const std::u16string_view bad[] = {
        u"\"<img src=x onerror=alert(1)>\"",
        u"garbage",
        u"\"101:\"",
        u"\" 85\"",                       // no colon
        u"\" 60:  5:100: 85: 90: 70:\"",  // six entries
        u"\"\"",                          // empty: it would wipe the record
        u"\"a\\\"b\\\\c\"",               // escapes undone, still no record
        u"a, b",                          // an unquoted list
        u"\\x58d1\\x6570",                // \x escapes of other characters
        u"\" 85:\\0\"",                   // an escaped NUL after the entry
    };
    for (std::u16string_view value : bad) {
        MemorySettingsStore store;
        store.save_setting(u"kavora_vexotazu", u"rec_je", u"pr12", u" 80:");
        const std::u16string file = u"; teacher's file\n[rec_je]\npr03=\" 70:\"\npr12=" + std::u16string(value) + u"\n";
        const auto outcome = web::import_score_file(store, catalogue_, file);
        const std::string shown(value.begin(), value.end());
        EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr12"), u" 80:") << shown;
        EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr03"), u" 70:") << shown;
        EXPECT_EQ(outcome.records, 1) << shown;
        ASSERT_EQ(outcome.refused.size(), 1u) << shown;
        EXPECT_EQ(outcome.refused[0].line, 4) << shown;
        EXPECT_EQ(outcome.refused[0].section, u"rec_je") << shown;
        EXPECT_EQ(outcome.refused[0].key, u"pr12") << shown;
        EXPECT_EQ(web::import_message(outcome), u"得点記録を 1 件読み込みました。得点記録の形でない 1 "
                                                u"件は読み込まず、元の記録を残しました（4 行目 [rec_je] pr12）。")
            << shown;
    }
}

// What the teacher is told: what came in, what could not be saved, what was refused,
// skipped or given twice, each named by its line.
TEST_F(ScoreFileTest, ImportMessageCountsAndNamesEveryLineNotTaken)
{
    const auto outcome = web::import_score_file(
        store_, catalogue_,
        u"[rec_je]\npr03=\" 60:\"\npr17=\" 70:\"\npr3=\" 70:\"\npr03=\" 65:\"\n[rec_ej]\npr03=\" 10:\"\npr01=oops\n");
    EXPECT_EQ(outcome.records, 2);  // rec_je pr03 once, rec_ej pr03
    EXPECT_EQ(value(u"rec_je", u"pr03"), u" 65:") << "of a key given twice the later line counts";
    EXPECT_EQ(value(u"rec_ej", u"pr03"), u" 10:");
    EXPECT_EQ(web::import_message(outcome),
              u"得点記録を 2 件読み込みました。"
              u"得点記録の形でない 1 件は読み込まず、元の記録を残しました（8 行目 [rec_ej] pr01）。"
              u"pr01～pr16 でないキー 2 件は読み飛ばしました（3 行目 [rec_je] pr17、4 行目 [rec_je] pr3）。"
              u"同じキーが 2 度以上あります（5 行目 [rec_je] pr03）。");

    struct Case {
        web::ImportOutcome outcome;
        std::u16string_view message;
    };
    std::vector<web::ImportedLine> many;
    for (int i = 1; i <= 7; ++i) {
        many.push_back({i, u"rec_ej", u"k" + std::u16string(1, static_cast<char16_t>(u'0' + i))});
    }
    const Case cases[] = {
        {{}, u"このファイルには得点記録がありません。"},
        {{3, 0, {}, {}, {}}, u"得点記録を 3 件読み込みました。"},
        // A failed save is not counted as read.
        {{3, 2, {}, {}, {}}, u"得点記録を 1 件読み込みました。2 件は保存できませんでした。"},
        {{2, 2, {}, {}, {}}, u"得点記録を 0 件読み込みました。2 件は保存できませんでした。"},
        {{0, 0, {}, many, {}},
         u"このファイルには得点記録がありません。pr01～pr16 でないキー 7 件は読み飛ばしました（"
         u"1 行目 [rec_ej] k1、2 行目 [rec_ej] k2、3 行目 [rec_ej] k3、4 行目 [rec_ej] k4、5 行目 [rec_ej] k5 ほか 2 "
         u"件）。"},
        // The file's own text is cut short, and what would cut the message is replaced.
        {{0, 0, {}, {{9, u"rec_je", u"pr<b>\n" + std::u16string(1, u'\0') + u"0123456789abcdef"}}, {}},
         u"このファイルには得点記録がありません。pr01～pr16 でないキー 1 件は読み飛ばしました（"
         u"9 行目 [rec_je] pr<b>\uFFFD\uFFFD012345678…）。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(web::import_message(c.outcome), c.message);
    }
}

// The page hands the file over with its length: a NUL is a character like any other.
TEST_F(ScoreFileTest, NulInTheFileHidesNoRecord)
{
    constexpr char16_t text[] =
        u"; made by a tool\0 that pads\n[rec_je]\npr01=\" 90:\"\n\0\npr02=\" 80:\"\n\0\0\n[rec_ej]\npr03=100:\n";
    const std::u16string file(text, std::size(text) - 1);
    ASSERT_EQ(file.back(), u'\n');
    const auto outcome = web::import_score_file(store_, catalogue_, file);
    EXPECT_EQ(outcome.records, 3);
    EXPECT_EQ(value(u"rec_je", u"pr01"), u" 90:");
    EXPECT_EQ(value(u"rec_je", u"pr02"), u" 80:");
    EXPECT_EQ(value(u"rec_ej", u"pr03"), u"100:");
}

TEST_F(ScoreFileTest, ImportKeepsEveryRecordTheFileDoesNotMentionAndSkipsWhatIsNoRecord)
{
    put(u"rec_je", u"pr08", u" 80:");
    put(u"rec_ej", u"pr03", u" 40:");
    const auto outcome =
        web::import_score_file(store_, catalogue_,
                               u"\uFEFF; a comment\n[General]\npr02=\" 10:\"\n[rec_je]\npr03=\" 60:\"\n"
                               u"pr17=\" 70:\"\npr3=\" 70:\"\nnot a line\n[rec_ej]\npr16=100:\n[rec_xx]\npr01=1:\n");
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(value(u"rec_je", u"pr03"), u" 60:");
    EXPECT_EQ(value(u"rec_ej", u"pr16"), u"100:");
    EXPECT_EQ(value(u"rec_je", u"pr08"), u" 80:");
    EXPECT_EQ(value(u"rec_ej", u"pr03"), u" 40:");
    EXPECT_EQ(value(u"rec_je", u"pr02"), u"");
    EXPECT_EQ(value(u"rec_xx", u"pr01"), u"");
    EXPECT_EQ(store_.values.size(), 4u);
}

// Windows Notepad begins a UTF-8 file with a byte-order mark, right before the first
// section's name, and with CRLF line ends.
TEST_F(ScoreFileTest, ImportOfAFileThatBeginsWithAByteOrderMarkKeepsItsFirstSection)
{
    const auto outcome =
        web::import_score_file(store_, catalogue_,
                               u"\uFEFF[rec_ej]\r\npr02=\" 50:\"\r\n\r\n[rec_je]\r\npr03=\" 60:\"\r\n");
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.failed, 0);
    EXPECT_EQ(value(u"rec_ej", u"pr02"), u" 50:");
    EXPECT_EQ(value(u"rec_je", u"pr03"), u" 60:");
}

TEST_F(ScoreFileTest, ImportCountsFailedSavesAndTheStoreKeepsItsRecords)
{
    put(u"rec_je", u"pr03", u" 90:");
    // Set only after put, which needs its own save to succeed.
    store_.fail_writes = true;
    const auto outcome = web::import_score_file(store_, catalogue_, u"[rec_je]\npr03=\" 60:\"\npr04=\" 70:\"\n");
    // Counts the records recognised, not those stored, so both lines appear here and again under
    // failed.
    EXPECT_EQ(outcome.records, 2);
    EXPECT_EQ(outcome.failed, 2);
    EXPECT_EQ(value(u"rec_je", u"pr03"), u" 90:");
}

TEST_F(ScoreFileTest, ExportedFileImportsToTheSameRecords)
{
    put(u"rec_je", u"pr01", u"100: 95:  0: 60: 75:");
    put(u"rec_ej", u"pr10", u" 35:");
    const std::u16string file = web::export_score_file(store_, catalogue_);
    MemorySettingsStore copy;
    web::import_score_file(copy, catalogue_, file);
    EXPECT_EQ(copy.values, store_.values);

    // A damaged record is exported as it is, for the teacher to see, but not taken back.
    put(u"rec_ej", u"pr11", u"壊れた記録");
    MemorySettingsStore again;
    const auto outcome = web::import_score_file(again, catalogue_, web::export_score_file(store_, catalogue_));
    EXPECT_EQ(outcome.records, 2);
    ASSERT_EQ(outcome.refused.size(), 1u);
    EXPECT_EQ(outcome.refused[0].key, u"pr11");
    EXPECT_EQ(again.get_setting(u"kavora_vexotazu", u"rec_ej", u"pr11"), u"");
}

}  // namespace
}  // namespace soramina
