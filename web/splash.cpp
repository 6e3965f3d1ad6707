/*
 * Joins the splash's texts into one flat JSON object, each value escaped by json_string; the
 * "company" member is filled from the data version, not from a company name.
 */
#include "web/splash.hpp"

#include "engine/screen_views.hpp"
#include "engine/text.hpp"
#include "engine/version.hpp"
#include "web/utf.hpp"

namespace soramina::web {

std::string splash_json(const ProductInfo& info)
{
    return "{\"title\":" + json_string(info.title) + ",\"subtitle\":" + json_string(info.subtitle) +
           ",\"version\":" + json_string(splash_version_text()) +
           ",\"company\":" + json_string(splash_data_version_text(info.data_version)) +
           ",\"summary\":" + json_string(splash_summary(info.subtitle)) + "}";
}

}  // namespace soramina::web
