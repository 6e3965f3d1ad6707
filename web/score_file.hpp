#pragma once

#include <string>
#include <string_view>

#include "content/lesson_catalogue.hpp"
#include "engine/settings_store.hpp"

namespace soramina::web {

// The score histories as the desktop program keeps them in its INI file: sections
// [rec_ej] and [rec_je], keys pr01..pr16, each value in double quotes. With a group (a
// teacher's book, web/book_store.hpp) the sections are [GROUP/rec_ej] and [GROUP/rec_je].
std::u16string export_score_file(SettingsStore& store, const LessonCatalogue& catalogue,
                                 std::u16string_view group = {});

struct ImportOutcome {
    int records = 0;  // score records found in the file and saved
    int failed = 0;   // records found whose save failed
};

// Saves every score record the file holds; a record the file does not mention is
// left as it is. Lines, sections and keys that are not score records are skipped.
// With a group, only that group's sections are read.
ImportOutcome import_score_file(SettingsStore& store, const LessonCatalogue& catalogue, std::u16string_view file,
                                std::u16string_view group = {});

}  // namespace soramina::web
