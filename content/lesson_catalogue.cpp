/*
 * Fills a LessonCatalogue with the fixed product texts and lesson titles, which start_up needs in
 * place before it opens a screen.
 */
#include "content/lesson_catalogue.hpp"

namespace soramina {

void init_product_info(LessonCatalogue& catalogue)
{
    ProductInfo& info = catalogue.product_info;
    info.title = u"ソラミナ";
    info.subtitle = u"教科書「Corvane」１年 上";
    info.data_version = u"1.0.01";
    info.edition_code = u"tazu";
    info.product_code = u"vexo";
}

void init_lesson_titles(LessonCatalogue& catalogue)
{
    // Set by hand, apart from the titles below and builtin_lesson_count, so the three must be
    // changed together. Title n sits at index n - 1.
    catalogue.lesson_count = 16;
    // The blank after the full stop is U+3000; "■" marks the five main lessons.
    catalogue.lesson_titles = {
        u"・ 1.　Let's Start (1)",
        u"・ 2.　Let's Start (2)",
        u"・ 3.■Lesson1",
        u"・ 4.■Lesson2",
        u"・ 5.■Lesson3",
        u"・ 6.　Rhythm Corner1 (1)",
        u"・ 7.　Rhythm Corner1 (2)",
        u"・ 8.　Let's Talk2",
        u"・ 9.■Lesson4",
        u"・10.　Rhythm Corner2",
        u"・11.　Let's Write1",
        u"・12.　Let's Talk3",
        u"・13.　Let's Read1",
        u"・14.■Lesson5",
        u"・15.　Rhythm Corner3",
        u"・16.　Let's Talk4",
    };
}

}  // namespace soramina
