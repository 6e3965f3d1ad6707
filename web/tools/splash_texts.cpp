// Run at build time under Node.js: prints the splash's texts, as the engine makes them,
// for the page to carry from its first paint.
#include <cstdio>

#include "content/lesson_catalogue.hpp"
#include "web/splash.hpp"

int main()
{
    soramina::LessonCatalogue catalogue;
    soramina::init_product_info(catalogue);
    std::puts(soramina::web::splash_json(catalogue.product_info).c_str());
    return 0;
}
