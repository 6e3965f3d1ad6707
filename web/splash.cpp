#include "web/splash.hpp"

#include "engine/text.hpp"
#include "engine/version.hpp"
#include "web/utf.hpp"

namespace soramina::web {

std::string splash_json(const ProductInfo& info)
{
    return "{\"title\":" + json_string(info.title) + ",\"subtitle\":" + json_string(info.subtitle) +
           ",\"version\":" + json_string(splash_version_text()) + ",\"company\":" + json_string(u"Q Ver.：" + info.data_version) + "}";
}

}  // namespace soramina::web
