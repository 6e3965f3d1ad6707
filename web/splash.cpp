/*
 * Builds the splash texts as one JSON object, escaping each value through json_string.
 */
#include "web/splash.hpp"

#include "engine/text.hpp"
#include "web/utf.hpp"

#ifndef SORAMINA_VERSION_MAJOR
// These defaults apply only when the build sets no major number; a build that sets it must set all
// three.
#define SORAMINA_VERSION_MAJOR 1
#define SORAMINA_VERSION_MINOR 0
#define SORAMINA_VERSION_PATCH 11
#endif

namespace soramina::web {

std::string splash_json(const ProductInfo& info)
{
    const std::u16string version = u"Ver." + to_decimal(SORAMINA_VERSION_MAJOR) + u"." +
                                   to_decimal(SORAMINA_VERSION_MINOR) + u"." + to_decimal(SORAMINA_VERSION_PATCH);
    return "{\"title\":" + json_string(info.title) + ",\"subtitle\":" + json_string(info.subtitle) +
           ",\"version\":" + json_string(version) + ",\"company\":" + json_string(u"Q Ver.：" + info.data_version) + "}";
}

}  // namespace soramina::web
