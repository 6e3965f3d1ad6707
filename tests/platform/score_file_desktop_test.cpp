// The browser's score file against the desktop's own: the same records give the same
// bytes, and QSettings reads every value of it back.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QString>
#include <QStringView>
#include <QTemporaryDir>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "content/utf8.hpp"
#include "content/word_book.hpp"
#include "engine/score.hpp"
#include "platform/qsettings_store.hpp"
#include "support/memory_settings_store.hpp"
#include "web/score_file.hpp"

namespace soramina {
namespace {

QString q(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

struct Record {
    std::u16string section;  // within the group, if any
    std::u16string key;
    std::u16string value;
};

class ScoreFileDesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp_.isValid());
        config_ = temp_.filePath(QStringLiteral("config"));
        ASSERT_TRUE(QDir().mkpath(config_));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config_);
        init_product_info(volume_);
        init_lesson_titles(volume_);
    }

    // The file the desktop store makes of the records, saved in the order given.
    QByteArray saved_by_desktop(const std::vector<Record>& records, std::u16string_view group)
    {
        // A file of its own each time: "desktopb", "desktopc", ...
        const std::u16string app = u"desktop" + std::u16string(1, static_cast<char16_t>(u'a' + ++files_));
        QSettingsStore store(nullptr);
        for (const Record& r : records) {
            const std::u16string section = group.empty() ? r.section : std::u16string(group) + u"/" + r.section;
            EXPECT_TRUE(store.save_setting(app, section, r.key, r.value));
        }
        QFile file(QSettingsStore::file_name(app));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // What a QSettings of its own reads from bytes at section/key.
    QString read_by_qsettings(const QByteArray& bytes, const QString& path)
    {
        const QString name = temp_.filePath(QStringLiteral("read%1.ini").arg(++files_));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        return QSettings(name, QSettings::IniFormat).value(path).toString();
    }

    QTemporaryDir temp_;
    QString config_;
    int files_ = 0;
    LessonCatalogue volume_;
};

TEST_F(ScoreFileDesktopTest, TheBrowsersExportIsTheDesktopsFileByteForByte)
{
    // In the order the export writes them: [rec_ej] first, each section's lessons in turn.
    const std::vector<Record> records = {
        {u"rec_ej", u"pr02", u"100:"},
        {u"rec_ej", u"pr16", u"  0: 60:100: 85: 90:"},
        {u"rec_je", u"pr01", u" 85:"},
        {u"rec_je", u"pr03", u"壊れた記録 a;b=\"c\"\\d"},  // damaged: exported as it stands
        {u"rec_je", u"pr04", u"@x, y "},
        {u"rec_je", u"pr12", u"\t1\n"},
    };
    testing::MemorySettingsStore browser;
    for (auto r = records.rbegin(); r != records.rend(); ++r) {  // stored in any order
        browser.save_setting(u"kavora_vexotazu", r->section, r->key, r->value);
    }
    const std::string exported = utf8::encode(web::export_score_file(browser, volume_));
    const QByteArray desktop = saved_by_desktop(records, {});
    EXPECT_EQ(exported, desktop.toStdString());
    for (const Record& r : records) {
        EXPECT_EQ(read_by_qsettings(QByteArray::fromStdString(exported), q(r.section + u"/" + r.key)), q(r.value))
            << std::string(r.key.begin(), r.key.end());
    }
}

TEST_F(ScoreFileDesktopTest, ABooksSectionsAreWrittenAsTheDesktopWritesThem)
{
    const WordBook book = read_word_book("課,英語,日本語\nU1,dog,犬\nU2,cat,猫\n", u"夏の単語");
    ASSERT_TRUE(book.usable());
    const std::u16string group = settings_application(book.catalogue.product_info);
    const std::vector<Record> records = {{u"rec_ej", u"pr01", u" 40:"}, {u"rec_je", u"pr02", u"100: 90:"}};
    testing::MemorySettingsStore browser;
    for (const Record& r : records) {
        browser.save_setting(group, r.section, r.key, r.value);
    }
    const std::string exported = utf8::encode(web::export_score_file(browser, book.catalogue, group));
    EXPECT_EQ(exported, saved_by_desktop(records, group).toStdString());
    EXPECT_NE(exported.find("[" + std::string(group.begin(), group.end()) + "\\rec_je]\n"), std::string::npos);
    for (const Record& r : records) {
        EXPECT_EQ(read_by_qsettings(QByteArray::fromStdString(exported), q(group + u"/" + r.section + u"/" + r.key)),
                  q(r.value));
    }
}

}  // namespace
}  // namespace soramina
