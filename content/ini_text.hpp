#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soramina::ini {

// The INI text that QSettings (IniFormat) reads and writes, read the way QSettings
// reads it, and edited one entry at a time with every other byte left as it was:
// a teacher's comments, other keys, their order and their line ends. The file is
// bytes (UTF-8, as QSettings writes it); names and values are text.
//
// Keys are full paths as QSettings names them: "section/key", or "key" for the
// keys before the first section and in [General].

// Every entry of the file with its value as text; where a key appears more than
// once, the last one counts, as in QSettings.
std::map<std::u16string, std::u16string> read_all(std::string_view file);

// One entry's value as text, or nothing when the file does not have it.
std::optional<std::u16string> read(std::string_view file, std::u16string_view section, std::u16string_view key);

// The file with section/key set to value: the entry's line rewritten in place, or
// a new line after the section's last entry, or a new section at the end. Nothing
// when the edit would change how any other entry reads (a value left open at the
// end of the file, say, would swallow the new line), or when the key is given in
// more than one section: then the file must be left alone.
std::optional<std::string> with_value(std::string_view file, std::u16string_view section, std::u16string_view key,
                                      std::u16string_view value);

// A value as QSettings writes it after "key=": " 85:" becomes "\" 85:\"".
std::string encode_value(std::u16string_view value);

// One entry as the file gives it, for a reader that reports on the file's lines.
struct Entry {
    int line = 0;            // 1-based: the line the entry begins on
    std::u16string section;  // "" before the first section and in [General]
    std::u16string key;      // within the section
    std::u16string value;    // as QSettings reads it
};

// Every entry in the order of the file, repeated keys included.
std::vector<Entry> entries(std::string_view file);

}  // namespace soramina::ini
