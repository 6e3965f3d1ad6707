/*
 * Checks which font families the screens ask Qt for, and that the choice leaves the drawing
 * unchanged. The first test feeds families_to_ask made-up lists of installed families, so its
 * result does not depend on the machine. The other two use the real font database: one compares
 * screen_font with a font requested by its plain name, by properties and by pixels, and the other
 * requires the first family asked for to be installed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include "screens/geometry.hpp"

namespace soramina::testing {
namespace {

const QString name = QStringLiteral("ＭＳ Ｐゴシック");
// In order of preference; the expected lists below follow this order.
const QStringList stand_ins{QStringLiteral("MS PGothic"), QStringLiteral("IPAPGothic"),
                            QStringLiteral("Noto Sans CJK JP")};

TEST(FamiliesToAsk, TheInstalledOnesInTheOrderQtTriesThem)
{
    struct Case {
        const char* what;
        QStringList installed;
        QStringList expected;
    };
    const Case cases[] = {
        {"nothing installed: the name, for Qt and the system to resolve", {QStringLiteral("DejaVu Sans")}, {name}},
        {"one stand-in", {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")}, {QStringLiteral("IPAPGothic")}},
        {"two stand-ins: their own order, not the database's",
         {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")},
         {QStringLiteral("IPAPGothic"), QStringLiteral("Noto Sans CJK JP")}},
        {"the named font itself comes first",
         {QStringLiteral("IPAPGothic"), name},
         {name, QStringLiteral("IPAPGothic")}},
        {"names match whatever their case", {QStringLiteral("ipapgothic")}, {QStringLiteral("IPAPGothic")}},
        {"a family only named like a stand-in is not one",
         {QStringLiteral("IPAPGothic Light"), QStringLiteral("MS PGothic UI")},
         {name}},
    };
    for (const Case& c : cases) {
        // Joined into one string, so that a wrong order, a missing family and an extra one all
        // fail, and the failure prints readable names.
        EXPECT_EQ(families_to_ask(name, stand_ins, c.installed).join(u'|').toStdString(),
                  c.expected.join(u'|').toStdString())
            << c.what;
    }
}

struct ScreenFontCase {
    FontFace face;
    double points;
    bool bold;
};

// The font the screens named, asked for by its name, for Qt's substitutions and the
// system's fallbacks to resolve.
QFont by_name(const ScreenFontCase& c)
{
    QFont font(c.face == FontFace::gothic ? gothic_family : pgothic_family);
    // Points to pixels at 96 dots per inch: 9.75 × 96 / 72 = 13. Every size in the table below
    // comes out whole, so the rounding only absorbs floating-point error.
    font.setPixelSize(static_cast<int>(std::lround(c.points * 96.0 / 72.0)));
    font.setBold(c.bold);
    font.setStyleHint(c.face == FontFace::gothic ? QFont::TypeWriter : QFont::SansSerif);
    font.setFixedPitch(c.face == FontFace::gothic);
    return font;
}

QImage drawn(const QFont& font)
{
    QImage image(640, 48, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels; without the fill two equal drawings could compare
    // as different.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text mixes kana, kanji, Latin letters, digits, full-width forms and symbols, so that a
    // glyph taken from a different fallback font shows up.
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("ソラミナ 教科書「Corvane」１年 上 Ver.1.0.11 ■・←→○× Q Ver.：1.0.01"));
    return image;
}

// Every face, size and weight the screens use.
const ScreenFontCase screen_fonts[] = {
    {FontFace::pgothic, 9, false},    {FontFace::pgothic, 9, true},     {FontFace::pgothic, 9.75, true},
    {FontFace::pgothic, 12, true},    {FontFace::pgothic, 15.75, true}, {FontFace::pgothic, 18, true},
    {FontFace::pgothic, 20.25, true}, {FontFace::gothic, 9.75, false},  {FontFace::gothic, 9.75, true},
    {FontFace::gothic, 10.5, false},  {FontFace::gothic, 12, false},    {FontFace::gothic, 12, true},
    {FontFace::gothic, 14.25, false}, {FontFace::gothic, 14.25, true},
};

TEST(ScreenFont, DrawsExactlyWhatTheNamedFontDraws)
{
    for (const ScreenFontCase& c : screen_fonts) {
        const QFont font = screen_font(c.face, c.points, c.bold);
        const QFont named = by_name(c);
        // QFontInfo tells which font Qt really matched, where QFont would only repeat the request.
        const QFontInfo got(font);
        const QFontInfo want(named);
        const std::string what = named.family().toStdString() + " " + std::to_string(c.points) +
                                 (c.bold ? " bold" : "");
        EXPECT_EQ(got.family().toStdString(), want.family().toStdString()) << what;
        EXPECT_EQ(got.pixelSize(), want.pixelSize()) << what;
        EXPECT_EQ(got.bold(), c.bold) << what;
        EXPECT_EQ(got.bold(), want.bold()) << what;
        EXPECT_EQ(got.fixedPitch(), want.fixedPitch()) << what;
        // The matched family says nothing of glyphs it lacks, which Qt draws from other fonts;
        // comparing the pixels covers those too.
        EXPECT_TRUE(drawn(font) == drawn(named)) << what;
    }
}

// Asked for by a name the database does not hold, Qt looks up the system's fallback
// fonts first, for every script in the text: the slowest part of opening a screen.
TEST(ScreenFont, AsksForAnInstalledFamilyWhenAStandInIsInstalled)
{
    const QStringList installed = QFontDatabase::families();
    for (FontFace face : {FontFace::gothic, FontFace::pgothic}) {
        const QString named = face == FontFace::gothic ? gothic_family : pgothic_family;
        const QStringList subs = QFont::substitutes(named);
        const bool any_installed = std::any_of(subs.begin(), subs.end(), [&installed](const QString& family) {
            return installed.contains(family, Qt::CaseInsensitive);
        });
        if (!any_installed) {
            // Reported as a failure, not skipped, and the loop goes on so that the other face is
            // still checked.
            ADD_FAILURE() << named.toStdString() << ": none of its stand-ins is installed";
            continue;
        }
        // The first family in the list is the one Qt tries first; value(0) also copes with an
        // empty list.
        const QString asked = screen_font(face, 12, false).families().value(0);
        EXPECT_TRUE(installed.contains(asked, Qt::CaseInsensitive)) << asked.toStdString();
    }
}

}  // namespace
}  // namespace soramina::testing
