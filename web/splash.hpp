#pragma once

#include <string>

#include "content/lesson_catalogue.hpp"

namespace soramina::web {

// The splash's texts as the page fills them, a JSON object: title, subtitle, version,
// company, notice and summary (what the splash says after its name). The same function serves the running engine and
// the build, which writes them into the page so that the splash can be drawn before the engine has loaded.
std::string splash_json(const ProductInfo& info);

}  // namespace soramina::web
