#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "content/lesson_catalogue.hpp"
#include "engine/settings_store.hpp"

namespace soramina::web {

// The score histories as the desktop program keeps them in its INI file, byte for byte
// as its store writes them (content/ini_text.hpp): sections [rec_ej] and [rec_je], keys
// pr01..pr16. With a group (a teacher's book: its record file's application name) the
// sections are GROUP/rec_ej and GROUP/rec_je, written [GROUP\rec_ej] and [GROUP\rec_je].
std::u16string export_score_file(SettingsStore& store, const LessonCatalogue& catalogue,
                                 std::u16string_view group = {});

// A line of an imported file that was not taken as it stood.
struct ImportedLine {
    int line = 0;            // 1-based
    std::u16string section;  // "rec_je" or "rec_ej"
    std::u16string key;      // as the file names it, escapes undone
};

struct ImportOutcome {
    int records = 0;                     // score records taken from the file, one per section and key
    int failed = 0;                      // of those, records whose save failed
    std::vector<ImportedLine> refused;   // values no record of this program looks like
    std::vector<ImportedLine> skipped;   // keys other than pr01..pr16 in a record section
    std::vector<ImportedLine> repeated;  // a key given again in its section (the later lines)
};

// Saves every score record the file holds; a record the file does not mention, or
// gives with a value this program could not have written, is left as it is. Of a key
// given twice the last good value counts. The file is read as the desktop program reads
// its own: its lines, comments, quotes and escapes. Lines and sections that are not
// score records are skipped.
// With a group, only that group's sections are read.
ImportOutcome import_score_file(SettingsStore& store, const LessonCatalogue& catalogue, std::u16string_view file,
                                std::u16string_view group = {});

// What the page tells the teacher after an import.
std::u16string import_message(const ImportOutcome& outcome);

// Told when a file arrives while a lesson is on: nothing is read then.
inline constexpr std::u16string_view import_during_lesson_text =
    u"レッスン中は得点記録を読み込めません。メニューで読み込んでください。";

}  // namespace soramina::web
