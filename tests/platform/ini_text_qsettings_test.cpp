// The score file's INI codec against QSettings itself: an edit changes one entry and
// every other byte stays, and QSettings reads the result as the edit meant it.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "content/ini_text.hpp"

namespace soramina {
namespace {

QString q(const char* utf8)
{
    return QString::fromUtf8(utf8);
}
// Gives the codec the UTF-16 it takes, from the same UTF-8 literals that q() turns into QString
// for the QSettings side.
std::u16string u(const char* utf8)
{
    return QString::fromUtf8(utf8).toStdU16String();
}
// Not QString::fromStdU16String, which drops a byte-order mark at the start.
QString q(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}
// The view borrows the array's buffer, so the array must outlive every use of the result.
std::string_view bytes(const QByteArray& file)
{
    return {file.constData(), static_cast<std::size_t>(file.size())};
}
QByteArray qbytes(std::string_view file)
{
    return {file.data(), static_cast<qsizetype>(file.size())};
}

// The codec's reading of a file, in QSettings' terms.
std::map<QString, QString> read_by_codec(const QByteArray& file)
{
    std::map<QString, QString> values;
    // Assigning through the map lets a later entry with the same key replace an earlier one.
    for (const auto& [key, value] : ini::read_all(bytes(file))) {
        values[q(key)] = q(value);
    }
    return values;
}

// What a QSettings of its own reads from bytes, every key as text.
std::map<QString, QString> read_by_qsettings(const QByteArray& bytes)
{
    // QSettings caches parsed files by path within the process. A new file name for each call
    // keeps a path from being met again and answered with old contents.
    static int count = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("f%1.ini").arg(++count));
    QFile file(path);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
    // return a map.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; QSettings opens the path by itself and would otherwise
    // find the file incomplete.
    file.close();
    QSettings settings(path, QSettings::IniFormat);
    std::map<QString, QString> values;
    for (const QString& key : settings.allKeys()) {
        const QVariant value = settings.value(key);
        // QSettings reads an unquoted value with commas as a string list, and toString() on a list
        // of several items gives an empty string. Joining restores one text: " 85:, 90:" is
        // compared as "85:, 90:".
        values[key] = value.metaType().id() == QMetaType::QStringList ? value.toStringList().join(u", ")
                                                                      : value.toString();
    }
    return values;
}

// One edit: the file before, the entry to set and the file expected after it. The names and the
// value are UTF-8 text, while before and after are raw file bytes, so that line ends and a byte
// order mark can be spelled out.
struct EditCase {
    const char* name;
    QByteArray before;
    const char* section;
    const char* key;
    const char* value;
    QByteArray after;  // exactly
};

// The quotes in the expected files follow from the value: " 60: 85:" starts with a space that
// would be lost unquoted, while "100: 85:" does not and is written bare. In the last case the
// leading @ is doubled, inner quotes and backslashes are escaped, and the semicolon would start a
// comment outside quotes.
const EditCase edit_cases[] = {
    {"replaces the record in place", "[rec_je]\npr01=\" 85:\"\npr02=\"  5:100: 85:\"\n\n[rec_ej]\npr01=\" 70:\"\n",
     "rec_je", "pr01", " 60: 85:", "[rec_je]\npr01=\" 60: 85:\"\npr02=\"  5:100: 85:\"\n\n[rec_ej]\npr01=\" 70:\"\n"},
    {"a teacher's comments, other keys, their order and CRLF line ends stay",
     "; 3年2組 田中\r\n[rec_je]\r\npr03=\" 90:\"\r\n; pr02 は消しました\r\npr01=\" 85:\"  ; 先生\r\nnote=keep me\r\n"
     "\r\n[other]\r\nz=1\r\na=2\r\n",
     "rec_je", "pr01", "100: 85:",
     "; 3年2組 田中\r\n[rec_je]\r\npr03=\" 90:\"\r\n; pr02 は消しました\r\npr01=100: 85:  ; 先生\r\nnote=keep me\r\n"
     "\r\n[other]\r\nz=1\r\na=2\r\n"},
    {"a new key goes after the section's last entry, with the line ends of its line",
     "[rec_je]\r\npr01=\" 85:\" ; 先生\r\n\r\n; 次は英語→日本語\r\n[rec_ej]\r\npr01=\" 70:\"\r\n", "rec_je", "pr05",
     " 60:",
     "[rec_je]\r\npr01=\" 85:\" ; 先生\r\npr05=\" 60:\"\r\n\r\n; 次は英語→日本語\r\n[rec_ej]\r\npr01=\" 70:\"\r\n"},
    {"a new section goes at the end, after a blank line", "[rec_je]\npr01=\" 85:\"", "rec_ej", "pr16",
     "  0:", "[rec_je]\npr01=\" 85:\"\n\n[rec_ej]\npr16=\"  0:\"\n"},
    {"an empty file gets the section and the key", "", "rec_je", "pr01", " 85:", "[rec_je]\npr01=\" 85:\"\n"},
    {"the byte order mark stays", "\xef\xbb\xbf[rec_je]\npr01=\" 85:\"\n", "rec_je", "pr01",
     "100: 85:", "\xef\xbb\xbf[rec_je]\npr01=100: 85:\n"},
    {"a key given twice: the last one, which QSettings reads, is changed",
     "[rec_je]\npr01=\" 10:\"\n[rec_ej]\npr01=\" 70:\"\n[rec_je]\npr01=\" 85:\"\n", "rec_je", "pr01",
     " 60: 85:", "[rec_je]\npr01=\" 10:\"\n[rec_ej]\npr01=\" 70:\"\n[rec_je]\npr01=\" 60: 85:\"\n"},
    {"spaces around = and an escaped section name are understood", "[rec%5Fje]\npr01 = \" 85:\"\n", "rec_je", "pr01",
     " 60: 85:", "[rec%5Fje]\npr01 = \" 60: 85:\"\n"},
    {"a value that starts with @ and one with INI characters", "[rec_je]\npr01=x\n", "rec_je", "pr01",
     "@Variant(a;b=\"c\\\")", "[rec_je]\npr01=\"@@Variant(a;b=\\\"c\\\\\\\")\"\n"},
};

TEST(IniFile, AnEditChangesTheOneEntryAndKeepsEveryOtherByte)
{
    for (const EditCase& c : edit_cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> edited = ini::with_value(bytes(c.before), u(c.section), u(c.key), u(c.value));
        // Must stop the test here, since the result is dereferenced below and an empty optional
        // has nothing to give.
        ASSERT_TRUE(edited.has_value());
        EXPECT_EQ(*edited, c.after.toStdString());

        // QSettings reads the edited file as the old one with the one value changed.
        std::map<QString, QString> expected = read_by_qsettings(c.before);
        // The index operator adds the key or replaces its value, so one expectation serves both
        // new entries and changed ones. Any other difference between the two maps is an unwanted
        // side effect of the edit.
        expected[q(c.section) + u'/' + q(c.key)] = q(c.value);
        EXPECT_EQ(read_by_qsettings(qbytes(*edited)), expected);
        // And the store's own reader agrees with QSettings.
        EXPECT_EQ(read_by_codec(qbytes(*edited)), expected);
    }
}

// Files whose edit would change another entry, or whose entry QSettings might look
// for elsewhere, are left alone.
TEST(IniFile, AnEditThatWouldChangeAnotherEntryIsRefused)
{
    struct Case {
        const char* name;
        QByteArray before;
        const char* section;
    };
    // In the first file the quote after pr02= is never closed, so a section appended at the end
    // would become part of that value. In the second, QSettings takes the backslash as a group
    // separator, so both lines name rec_je/pr01.
    const Case cases[] = {
        {"a value left open at the end would swallow a new section", "[rec_je]\npr01=\" 85:\"\npr02=\" 4", "rec_ej"},
        {"the key also given in [General] with a backslash",
         "[General]\nrec_je\\pr01=\" 10:\"\n[rec_je]\npr01=\" 85:\"\n", "rec_je"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ini::with_value(bytes(c.before), u(c.section), u"pr01", u" 60:").has_value());
    }
}

// A value written here is the very text QSettings writes for it, and reads back the
// same through QSettings and through the store's reader.
TEST(IniFile, ValuesAreWrittenAsQSettingsWritesThem)
{
    // The literal with \x01 is split because a hex escape takes in every hex digit after it:
    // unsplit, the 2 would join the escape.
    const char16_t* values[] = {
        u" 85:",
        u"  5:100: 85: 90: 70:",
        u"100: 85:",
        u"",
        u"    ",
        u" 85:   ",
        u"満点　８５点・■",
        u"a=b; c\"d\\e,f [g] #h",
        u"@Variant(x)",
        u"@",
        u"\t 85:\r\n 90:",
        u"\x01"
        u"2\x7f",
        u"a\u0000"
        u"1b",
        u"\U0001F600 85:",
        u"x, y",
    };
    for (const char16_t* value : values) {
        const QString text = q(std::u16string_view(value));
        SCOPED_TRACE(text.toStdString());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("q.ini"));
        {
            // The inner scope matters: QSettings writes its pending changes when it is destroyed,
            // so the file is complete before it is read below.
            QSettings settings(path, QSettings::IniFormat);
            settings.setValue(QStringLiteral("rec_je/pr01"), text);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray by_qsettings = file.readAll();

        // Starting from an empty file makes the codec write the section header too, so the
        // comparison covers the whole file and not just the value.
        const std::optional<std::string> ours = ini::with_value({}, u"rec_je", u"pr01", value);
        ASSERT_TRUE(ours.has_value());
        EXPECT_EQ(*ours, by_qsettings.toStdString());
        EXPECT_EQ(ini::read(*ours, u"rec_je", u"pr01"), std::u16string(value));
    }
}

// Files this program never wrote (hand-edited, damaged, cut short) read as QSettings
// reads them.
TEST(IniFile, ForeignFilesReadAsQSettingsReadsThem)
{
    // Among these are hex and octal escapes, percent escapes in keys, a backslash in a section
    // name, headers with a missing or an extra bracket, bytes that are not UTF-8, and lone or
    // reversed line-end characters. [%General] is a group really called General, as keys in plain
    // [General] belong to no group.
    const QByteArray files[] = {
        "[rec_je]\npr01= 85:, 90:\npr02=\"a\" \"b\"  \npr03=\\x41\\101\\q\\\n",
        "pr01=top\n[General]\nx=1\n[%General]\ny=2\n[a\\b]\nc%41%U00e9=1\n",
        "[rec_je]\npr01=\" 85:\n 90:\"\npr02=\"x;y\" ; comment\n  ; indented comment\n\tpr03 =\t 7 \t\n",
        "[rec_je\npr01=1\n[rec_ej]]\npr01=2\nno equals sign\n",
        "[rec_je]\npr01=@ByteArray(abc)\npr02=@Invalid()\npr03=@@x\npr04=\"\xff\xfe 85:\x80\xc3\"\n",
        "\r[rec_je]\n\rpr01=1\n\r\npr02=2\r\rpr03=3",
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.toStdString());
        // No expected values are written out: QSettings is the reference, and comparing whole maps
        // also catches keys that only one reader finds.
        EXPECT_EQ(read_by_codec(file), read_by_qsettings(file));
    }
}

}  // namespace
}  // namespace soramina
