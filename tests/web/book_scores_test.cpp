#include <gtest/gtest.h>

#include "content/word_book.hpp"
#include "engine/score.hpp"
#include "support/memory_settings_store.hpp"
#include "web/score_file.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;

// A teacher's book's records travel in the score file in sections of their own, named
// after the book's own record file: "[APPLICATION/rec_je]".
TEST(BookScores, ABooksRecordsTravelInSectionsOfTheirOwnAndComeBackToTheBookAlone)
{
    const WordBook book = read_word_book("課,英語,日本語\nU1,dog,犬\nU1,cat,猫\n", u"夏の単語");
    ASSERT_TRUE(book.usable());
    LessonCatalogue volume;
    init_product_info(volume);
    init_lesson_titles(volume);
    const std::u16string group = settings_application(book.catalogue.product_info);
    ASSERT_NE(group, settings_application(volume.product_info));

    MemorySettingsStore store;
    store.save_setting(group, u"rec_je", u"pr01", u" 90:");
    store.save_setting(u"kavora_vexotazu", u"rec_je", u"pr01", u" 50:");
    const std::u16string file = web::export_score_file(store, book.catalogue, group);
    EXPECT_EQ(file, u"[" + group + u"\\rec_je]\npr01=\" 90:\"\n");

    // Into a fresh store: each section to its own volume, none into another's.
    MemorySettingsStore fresh;
    const std::u16string both = u"[rec_je]\npr01=\" 50:\"\npr02=\" 20:\"\n\n" + file +
                                u"pr02=\" 30:\"\n\n[kavora_other/rec_je]\npr01=\" 10:\"\n";
    EXPECT_EQ(web::import_score_file(fresh, book.catalogue, both, group).records, 1);  // the book has one lesson
    EXPECT_EQ(fresh.get_setting(group, u"rec_je", u"pr01"), u" 90:");
    EXPECT_EQ(fresh.get_setting(group, u"rec_je", u"pr02"), u"");
    EXPECT_EQ(web::import_score_file(fresh, volume, both).records, 2);
    EXPECT_EQ(fresh.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01"), u" 50:");
    EXPECT_EQ(fresh.get_setting(u"kavora_vexotazu", u"rec_je", u"pr02"), u" 20:");
    EXPECT_EQ(fresh.get_setting(u"kavora_other", u"rec_je", u"pr01"), u"");
}

}  // namespace
}  // namespace soramina
