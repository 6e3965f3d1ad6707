#include "screens/geometry.hpp"

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QStringList>

namespace soramina {
namespace {

QStringList& asked_families(FontFace face)
{
    static QStringList gothic{gothic_family};
    static QStringList pgothic{pgothic_family};
    return face == FontFace::gothic ? gothic : pgothic;
}

}  // namespace

QStringList families_to_ask(const QString& name, const QStringList& stand_ins, const QStringList& installed)
{
    QStringList found;
    for (const QString& family : QStringList{name} + stand_ins) {
        if (installed.contains(family, Qt::CaseInsensitive)) {
            found << family;
        }
    }
    return found.isEmpty() ? QStringList{name} : found;
}

void register_font_substitutions()
{
    const QStringList gothic_stand_ins{QStringLiteral("MS Gothic"), QStringLiteral("IPAGothic"),
                                       QStringLiteral("Noto Sans Mono CJK JP")};
    const QStringList pgothic_stand_ins{QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                                        QStringLiteral("Noto Sans CJK JP")};
    QFont::insertSubstitutions(gothic_family, gothic_stand_ins);
    QFont::insertSubstitutions(pgothic_family, pgothic_stand_ins);

    // Asked for by a name that is not installed, Qt asks the system for its list of
    // fallback fonts for that name, and again for the stand-in it settles on, once per
    // script in the text: much of the work before the splash shows. Asking for the
    // installed stand-in draws the same font and reads that list only for a missing glyph.
    const QStringList installed = QFontDatabase::families();
    asked_families(FontFace::gothic) = families_to_ask(gothic_family, gothic_stand_ins, installed);
    asked_families(FontFace::pgothic) = families_to_ask(pgothic_family, pgothic_stand_ins, installed);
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

QPoint centred_frame_position(const QSize& frame_size, const QRect& available)
{
    const int x = available.left() + (available.width() - frame_size.width()) / 2;
    const int y = available.top() + (available.height() - frame_size.height()) / 2;
    return {std::max(x, available.left()), std::max(y, available.top())};
}

QRect available_area()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
}

QFont screen_font(FontFace face, double points, bool bold)
{
    QFont font(asked_families(face));
    font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
    font.setBold(bold);
    font.setStyleHint(face == FontFace::gothic ? QFont::TypeWriter : QFont::SansSerif);
    if (face == FontFace::gothic) {
        font.setFixedPitch(true);
    }
    return font;
}

}  // namespace soramina
