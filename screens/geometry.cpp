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

QRect grown_to_fit(const QRect& given, const QSize& needed, const QRect& bounds)
{
    QRect grown = given;
    if (needed.width() > grown.width()) {
        grown.setWidth(needed.width());
    }
    if (needed.height() > grown.height()) {
        grown.setTop(given.top() - (needed.height() - given.height()) / 2);
        grown.setHeight(needed.height());
    }
    if (grown.right() > bounds.right()) {
        grown.moveRight(bounds.right());
    }
    if (grown.bottom() > bounds.bottom()) {
        grown.moveBottom(bounds.bottom());
    }
    if (grown.left() < bounds.left()) {
        grown.moveLeft(bounds.left());
    }
    if (grown.top() < bounds.top()) {
        grown.moveTop(bounds.top());
    }
    return grown;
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
