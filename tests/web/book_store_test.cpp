/*
 * Turns book titles into settings group names and follows records saved under such a group through
 * export and import. A BookStore given a group and one given none share one MemorySettingsStore,
 * which the tests read directly to see where each write landed. Imports go into a fresh store, so
 * nothing found there is left over from the export.
 */
#include "web/book_store.hpp"

#include <gtest/gtest.h>

#include "support/memory_settings_store.hpp"
#include "web/score_file.hpp"

namespace soramina {
namespace {

using testing::MemorySettingsStore;

TEST(BookGroup, TheTitleStaysReadableAndCannotReachAnotherGroup)
{
    // An escape is % and the character's code in two hex digits: / is 0x2F and gives %2F. A blank
    // is escaped at the ends of a title but kept inside it.
    const struct {
        std::u16string_view title;
        std::u16string_view group;
    } cases[] = {
        {u"3年 Unit 3", u"books/3年 Unit 3"},
        {u"a/rec_je", u"books/a%2Frec_je"},           // no title reaches into another's records
        {u"..\\..\\x", u"books/..%5C..%5Cx"},
        {u"[rec_je]", u"books/%5Brec_je%5D"},          // nor ends its section in the score file
        {u"50%=半分;#\"", u"books/50%25%3D半分%3B%23%22"},
        {u" 前後 ", u"books/%20前後%20"},
        {u"改\n行\t", u"books/改%0A行%09"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(web::book_group(c.title), c.group);
    }
    // Since % is escaped too, a%2Fb gives books/a%252Fb, apart from the books/a%2Fb of a/b.
    EXPECT_NE(web::book_group(u"a%2Fb"), web::book_group(u"a/b"));
}

class BookScores : public ::testing::Test {
protected:
    BookScores()
    {
        init_product_info(volume_);
        init_lesson_titles(volume_);
        book_ = volume_;
        // The book differs from the volume in its lessons alone; 20 of them make pr20 a key of the
        // book.
        book_.lesson_count = 20;
        book_.lesson_titles.resize(20);
    }

    LessonCatalogue volume_;
    LessonCatalogue book_;
    MemorySettingsStore store_;
};

TEST_F(BookScores, ABooksRecordsLiveInItsGroupAndTravelInSectionsOfTheirOwn)
{
    const std::u16string group = web::book_group(u"Unit/3");
    web::BookStore book(store_, group);
    web::BookStore volume(store_);
    // Both saves name the same application; the group given to the first store is what sends them
    // to different places.
    ASSERT_TRUE(book.save_setting(u"kavora_vexotazu", u"rec_je", u"pr20", u" 90:"));
    ASSERT_TRUE(volume.save_setting(u"kavora_vexotazu", u"rec_je", u"pr01", u" 50:"));
    EXPECT_EQ(store_.get_setting(group, u"rec_je", u"pr20"), u" 90:");
    EXPECT_EQ(store_.get_setting(u"kavora_vexotazu", u"rec_je", u"pr20"), u"");

    const std::u16string file = web::export_score_file(book, book_, group);
    EXPECT_EQ(file, u"[books/Unit%2F3/rec_je]\npr20=\" 90:\"\n");

    // Read back into a fresh store: the book's sections go to the book, the volume's
    // sections to the volume, neither into the other.
    MemorySettingsStore fresh;
    web::BookStore fresh_book(fresh, group);
    // Of the three sections each import takes one; books/other belongs to neither reader, so both
    // counts are 1.
    const std::u16string both = u"[rec_je]\npr01=\" 50:\"\n\n" + file + u"[books/other/rec_je]\npr02=\" 10:\"\n";
    EXPECT_EQ(web::import_score_file(fresh_book, book_, both, group).records, 1);
    EXPECT_EQ(fresh.get_setting(group, u"rec_je", u"pr20"), u" 90:");
    EXPECT_EQ(fresh.get_setting(group, u"rec_je", u"pr01"), u"");
    EXPECT_EQ(web::import_score_file(fresh, volume_, both).records, 1);
    EXPECT_EQ(fresh.get_setting(u"kavora_vexotazu", u"rec_je", u"pr01"), u" 50:");
    EXPECT_EQ(fresh.get_setting(u"kavora_vexotazu", u"rec_je", u"pr20"), u"");
}

}  // namespace
}  // namespace soramina
