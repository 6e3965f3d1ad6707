/*
 * Checks how score records travel between a settings store and the text of a settings file, in
 * both directions. The fixture supplies the catalogue that export and import both take, and a
 * memory store that put fills and value reads under one fixed application name. The tests go from
 * the written format through the reading of single lines and the skipping of foreign ones to
 * refused saves and a full round trip.
 */
#include "web/score_file.hpp"

#include <gtest/gtest.h>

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
    // Saved with rec_je first, yet the expected text starts with rec_ej: the sections have a fixed
    // order, with one blank line between them.
    put(u"rec_je", u"pr03", u" 60:  5:100: 85: 90:");
    put(u"rec_je", u"pr12", u"100:");
    put(u"rec_ej", u"pr16", u"  0:");
    EXPECT_EQ(web::export_score_file(store_, catalogue_),
              u"[rec_ej]\npr16=\"  0:\"\n\n[rec_je]\npr03=\" 60:  5:100: 85: 90:\"\npr12=\"100:\"\n");
}

TEST_F(ScoreFileTest, ExportOfNothingIsEmptyAndOfOddTextEscapesIt)
{
    EXPECT_EQ(web::export_score_file(store_, catalogue_), u"");
    // The quote and the backslash each gain a backslash, so a"b\c is written as a\"b\\c inside the
    // outer quotes.
    put(u"rec_je", u"pr01", u"a\"b\\c");
    EXPECT_EQ(web::export_score_file(store_, catalogue_), u"[rec_je]\npr01=\"a\\\"b\\\\c\"\n");
}

TEST_F(ScoreFileTest, ImportReadsValuesAsTheDesktopWritesThem)
{
    struct Case {
        std::u16string_view line;
        std::u16string_view expected;
    };
    const Case cases[] = {
        {u"pr01=\" 60:  5:100: 85: 90:\"", u" 60:  5:100: 85: 90:"},
        {u"pr01=100: 90:", u"100: 90:"},                 // unquoted, inner blank kept
        {u"pr01 = \"  5:\"  ", u"  5:"},                  // blanks around key and value
        {u"pr01=\"a\\\"b\\\\c\"", u"a\"b\\c"},            // escapes undone
        {u"pr01=\\x58d1\\x6570", u"\u58d1\u6570"},        // the desktop library's \x escapes
        {u"pr01=\" 60:\"\r", u" 60:"},                    // a Windows line end
        {u"pr01=a, b", u"a, b"},                          // an unquoted list comes back as one text
    };
    for (const Case& c : cases) {
        // A fresh store for each case, so a line that saves nothing cannot pass on the value left
        // by the case before.
        MemorySettingsStore store;
        const auto outcome = web::import_score_file(store, catalogue_, u"[rec_je]\n" + std::u16string(c.line) + u"\n");
        EXPECT_EQ(outcome.records, 1) << std::string(c.line.begin(), c.line.end());
        EXPECT_EQ(store.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01"), c.expected)
            << std::string(c.line.begin(), c.line.end());
    }
}

TEST_F(ScoreFileTest, ImportKeepsEveryRecordTheFileDoesNotMentionAndSkipsWhatIsNoRecord)
{
    put(u"rec_je", u"pr08", u" 80:");
    put(u"rec_ej", u"pr03", u" 40:");
    // Two lines count: pr03 under rec_je and pr16 under rec_ej. The sections General and rec_xx,
    // the keys pr17 and pr3, and the line without an equals sign are passed over and do not count
    // as failed.
    const auto outcome = web::import_score_file(store_, catalogue_,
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
    // Two records put beforehand plus two imported make four; a stray save under any other address
    // would raise the number.
    EXPECT_EQ(store_.values.size(), 4u);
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
    // A value that is not in the form of a score must make the trip unchanged too.
    put(u"rec_ej", u"pr11", u"壊れた記録");
    const std::u16string file = web::export_score_file(store_, catalogue_);
    MemorySettingsStore copy;
    web::import_score_file(copy, catalogue_, file);
    // Comparing whole maps also catches extra records and a wrong application name or section.
    EXPECT_EQ(copy.values, store_.values);
}

}  // namespace
}  // namespace soramina
