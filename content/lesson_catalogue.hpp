/*
 * Holds the product's descriptive texts and the lesson titles, which stay empty until the two init
 * functions have filled them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soramina {

struct ProductInfo {
    std::u16string title;
    std::u16string subtitle;
    std::u16string data_version;
    std::u16string edition_code;
    std::u16string product_code;
};

struct LessonCatalogue {
    ProductInfo product_info;
    std::int16_t lesson_count = 0;
    // Lesson n's title is at index n - 1.
    std::vector<std::u16string> lesson_titles;
};

void init_product_info(LessonCatalogue& catalogue);
void init_lesson_titles(LessonCatalogue& catalogue);

}  // namespace soramina
