#include "platform/qsettings_store.hpp"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVariant>

namespace soramina {
namespace {

QString to_qstring(std::u16string_view text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// The application name is the organization and there is no application part,
// so each application gets one file: <config folder>/<application>.ini.
QSettings open_settings(std::u16string_view application)
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, to_qstring(application));
}

QString entry_path(std::u16string_view section, std::u16string_view key)
{
    return to_qstring(section) + u'/' + to_qstring(key);
}

}  // namespace

std::u16string QSettingsStore::get_setting(std::u16string_view application, std::u16string_view section,
                                           std::u16string_view key)
{
    QSettings settings = open_settings(application);
    const QVariant value = settings.value(entry_path(section, key));
    // An unquoted value with commas in it, as a hand-edited file may hold, comes
    // back as a list, which toString() would turn into "". Keep it as text.
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(u", ").toStdU16String();
    }
    return value.toString().toStdU16String();
}

void QSettingsStore::save_setting(std::u16string_view application, std::u16string_view section,
                                  std::u16string_view key, std::u16string_view value)
{
    QSettings settings = open_settings(application);
    const QString path = entry_path(section, key);
    const bool existed = settings.contains(path);
    const QVariant previous = settings.value(path);

    settings.setValue(path, to_qstring(value));
    settings.sync();

    // FormatError only reports lines of the old file that could not be parsed;
    // the file has still been rewritten with everything that could. Only
    // AccessError means the new file was not written.
    if (settings.status() != QSettings::AccessError) {
        return;
    }
    // QSettings keeps an unwritten change pending in its per-process cache of
    // the file, so later reads would show a value that is not on disk. Put
    // back what the store held before.
    if (existed) {
        settings.setValue(path, previous);
    } else {
        settings.remove(path);
    }
}

}  // namespace soramina
