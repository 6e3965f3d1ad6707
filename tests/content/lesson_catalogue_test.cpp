/*
 * Checks the fixed data that the two initialisers write into a LessonCatalogue: the product
 * strings and the sixteen lesson titles. Every test fills a catalogue of its own, so the tests
 * share only the read-only table of expected titles and can run in any order. Titles are tested
 * twice, once against that table and once against the rules they are built by, so a slip copied
 * into both the table and the data can still be caught by its shape.
 */
#include "content/lesson_catalogue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace soramina {
namespace {

// Written with escapes so that look-alike blanks and markers are unambiguous:
// U+30FB "・", U+3000 the wide blank, U+25A0 "■".
const std::u16string expected_titles[16] = {
    u"\u30FB 1.\u3000Let's Start (1)",
    u"\u30FB 2.\u3000Let's Start (2)",
    u"\u30FB 3.\u25A0Lesson1",
    u"\u30FB 4.\u25A0Lesson2",
    u"\u30FB 5.\u25A0Lesson3",
    u"\u30FB 6.\u3000Rhythm Corner1 (1)",
    u"\u30FB 7.\u3000Rhythm Corner1 (2)",
    u"\u30FB 8.\u3000Let's Talk2",
    u"\u30FB 9.\u25A0Lesson4",
    u"\u30FB10.\u3000Rhythm Corner2",
    u"\u30FB11.\u3000Let's Write1",
    u"\u30FB12.\u3000Let's Talk3",
    u"\u30FB13.\u3000Let's Read1",
    u"\u30FB14.\u25A0Lesson5",
    u"\u30FB15.\u3000Rhythm Corner3",
    u"\u30FB16.\u3000Let's Talk4",
};

TEST(ProductInfo, FieldsAreExact)
{
    LessonCatalogue catalogue;
    init_product_info(catalogue);
    const ProductInfo& info = catalogue.product_info;

    EXPECT_EQ(info.title, u"ソラミナ");
    // 教科書「Corvane」１年 上, character by character: corner brackets,
    // a full-width one and an ASCII space.
    const std::u16string subtitle = {
        u'\u6559', u'\u79D1', u'\u66F8', u'\u300C', u'C',      u'o',      u'r',           u'v',
        u'a',      u'n',      u'e',      u'\u300D', u'\uFF11', u'\u5E74', char16_t{0x20}, u'\u4E0A',
    };
    EXPECT_EQ(info.subtitle, subtitle);
    EXPECT_EQ(info.data_version, u"1.0.01");
    EXPECT_EQ(info.edition_code, u"tazu");
    EXPECT_EQ(info.product_code, u"vexo");
}

TEST(LessonTitles, SixteenExactTitles)
{
    LessonCatalogue catalogue;
    init_lesson_titles(catalogue);

    EXPECT_EQ(catalogue.lesson_count, 16);
    // Has to stop the test on a wrong size, because the loop below indexes the vector.
    ASSERT_EQ(catalogue.lesson_titles.size(), 16u);
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(catalogue.lesson_titles[i], expected_titles[i]) << "lesson " << i + 1;
    }
}

TEST(LessonTitles, ShapeOfEveryTitle)
{
    LessonCatalogue catalogue;
    init_lesson_titles(catalogue);
    ASSERT_EQ(catalogue.lesson_titles.size(), 16u);

    // Lesson numbers counted from 1; these five carry the square U+25A0, the others the wide
    // blank.
    const std::set<int> main_lessons = {3, 4, 5, 9, 14};
    for (int lesson_no = 1; lesson_no <= 16; ++lesson_no) {
        const std::u16string& title = catalogue.lesson_titles[static_cast<std::size_t>(lesson_no - 1)];
        SCOPED_TRACE("lesson " + std::to_string(lesson_no));
        // The prefix takes five characters: dot, two of number, full stop, blank or square. A
        // longer title therefore has a name, so front() and back() below are defined.
        ASSERT_GT(title.size(), 5u);

        EXPECT_EQ(title[0], u'\u30FB');
        // Two characters of number: a space before a single digit.
        const std::u16string number = lesson_no < 10
                                          ? std::u16string{u' ', static_cast<char16_t>(u'0' + lesson_no)}
                                          : std::u16string{u'1', static_cast<char16_t>(u'0' + lesson_no - 10)};
        // Lesson 9 gives " 9"; lesson 14 takes the second branch, where 14 - 10 gives the digit 4
        // and so "14". That branch holds for 10 to 19 only.
        EXPECT_EQ(title.substr(1, 2), number);
        EXPECT_EQ(title[3], u'.');

        const bool is_main = main_lessons.count(lesson_no) != 0;
        EXPECT_EQ(title[4], is_main ? u'\u25A0' : u'\u3000');
        // Counted over the whole title, so neither mark may turn up again inside the name.
        EXPECT_EQ(std::count(title.begin(), title.end(), u'\u25A0'), is_main ? 1 : 0);
        EXPECT_EQ(std::count(title.begin(), title.end(), u'\u3000'), is_main ? 0 : 1);

        const std::u16string name = title.substr(5);
        EXPECT_NE(name.front(), u' ');
        EXPECT_NE(name.back(), u' ');
        for (const char16_t c : name) {
            const bool allowed = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                                 c == u'\'' || c == u' ' || c == u'(' || c == u')';
            EXPECT_TRUE(allowed) << "U+" << std::hex << static_cast<unsigned>(c);
        }
    }
}

TEST(LessonTitles, RepeatedInitialisationReplacesTheList)
{
    LessonCatalogue catalogue;
    // The stale entry exposes an initialiser that appends: the list would hold 17 titles after the
    // first call and 33 after the second.
    catalogue.lesson_titles = {u"stale"};
    init_lesson_titles(catalogue);
    init_lesson_titles(catalogue);

    EXPECT_EQ(catalogue.lesson_count, 16);
    ASSERT_EQ(catalogue.lesson_titles.size(), 16u);
    EXPECT_EQ(catalogue.lesson_titles.front(), expected_titles[0]);
    EXPECT_EQ(catalogue.lesson_titles.back(), expected_titles[15]);
}

}  // namespace
}  // namespace soramina
