#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include "engine/screen_forms.hpp"

namespace soramina {

// Layouts are given in twips: 1440 per inch, so 15 per pixel at 96 logical dpi.
// Qt's high-DPI scaling maps these logical pixels to the device.
constexpr int twips_to_px(int twips)
{
    return (twips * 2 + 15) / 30;
}

inline QRect twips_rect(int left, int top, int width, int height)
{
    return {twips_to_px(left), twips_to_px(top), twips_to_px(width), twips_to_px(height)};
}

inline QSize twips_size(int width, int height)
{
    return {twips_to_px(width), twips_to_px(height)};
}

inline QRect twips_rect(const TwipsRect& rect)
{
    return twips_rect(rect.left, rect.top, rect.width, rect.height);
}

// The given place of a control that needs `needed` to be drawn whole: taller around its
// middle, wider to the right (its box and text stay where they were), then moved back
// inside `bounds` where growing took it over the edge.
QRect grown_to_fit(const QRect& given, const QSize& needed, const QRect& bounds);

// Where a window's frame (title bar and borders included) goes on a screen: centred on
// the screen's available area (without panels); a frame larger than that area keeps its
// title bar and top-left corner on it, so the pupil can still reach and move it.
QPoint centred_frame_position(const QSize& frame_size, const QRect& available);

// The primary screen's available area (without panels).
QRect available_area();

// The fonts the screens name; each is drawn with the first installed of itself and its stand-ins.
inline const QString gothic_family = QStringLiteral("ＭＳ ゴシック");
inline const QString pgothic_family = QStringLiteral("ＭＳ Ｐゴシック");

// Registers the stand-ins for the two named fonts and picks the installed ones the
// screens ask for; call once, with the application made, before any screen opens.
void register_font_substitutions();

// The families a font is asked for by: those of `installed` among the name and its
// stand-ins, in that order (Qt's own order of trying them); the name alone when none is.
QStringList families_to_ask(const QString& name, const QStringList& stand_ins, const QStringList& installed);

// A font of the named face at a point size, sized in logical pixels (96 dpi) so that
// text keeps its proportion to the twips layout whatever dpi the display reports.
QFont screen_font(FontFace face, double points, bool bold);

}  // namespace soramina
