#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace soramina::ini {

// The INI text that QSettings (IniFormat) reads and writes, read the way QSettings
// reads it, and edited one entry at a time with every other byte left as it was:
// a teacher's comments, other keys, their order and their line ends.
//
// Keys are full paths as QSettings names them: "section/key", or "key" for the
// keys before the first section and in [General].

// Every entry of the file with its value as text; where a key appears more than
// once, the last one counts, as in QSettings.
std::map<QString, QString> read_all(const QByteArray& file);

// One entry's value as text, or nothing when the file does not have it.
std::optional<QString> read(const QByteArray& file, const QString& section, const QString& key);

// The file with section/key set to value: the entry's line rewritten in place, or
// a new line after the section's last entry, or a new section at the end. Nothing
// when the edit would change how any other entry reads (a value left open at the
// end of the file, say, would swallow the new line), or when the key is given in
// more than one section: then the file must be left alone.
std::optional<QByteArray> with_value(const QByteArray& file, const QString& section, const QString& key,
                                     const QString& value);

// A value as QSettings writes it after "key=": " 85:" becomes "\" 85:\"".
QByteArray encode_value(const QString& value);

}  // namespace soramina::ini
