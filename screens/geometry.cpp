#include "screens/geometry.hpp"

#include <cmath>

#include <QStringList>

namespace soramina {

void register_font_substitutions()
{
    QFont::insertSubstitutions(gothic_family, QStringList{QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                                               QStringLiteral("Noto Sans Mono CJK JP")});
    QFont::insertSubstitutions(pgothic_family, QStringList{QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                                QStringLiteral("Noto Sans CJK JP")});
}

QFont screen_font(FontFace face, double points, bool bold)
{
    QFont font(face == FontFace::gothic ? gothic_family : pgothic_family);
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleHint(face == FontFace::gothic ? QFont::TypeWriter : QFont::SansSerif);
    if (face == FontFace::gothic) {
        font.setFixedPitch(true);
    }
    return font;
}

}  // namespace soramina
