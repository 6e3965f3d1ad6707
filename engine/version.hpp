#pragma once

#include <cstdint>
#include <string>

#include "engine/text.hpp"

// The program's version has one home, the project's number in CMakeLists.txt: the build
// hands it to every compilation (CMake through the engine's target, web/build.sh on
// em++'s command line), so --version, the splash and the browser's splash cannot differ.
#if !defined(SORAMINA_VERSION_MAJOR) || !defined(SORAMINA_VERSION_MINOR) || !defined(SORAMINA_VERSION_PATCH)
#error "SORAMINA_VERSION_MAJOR, _MINOR and _PATCH come from the build (the project's VERSION)"
#endif

namespace soramina {

struct ProgramVersion {
    std::int16_t major;
    std::int16_t minor;
    std::int16_t revision;
};
inline constexpr ProgramVersion program_version{SORAMINA_VERSION_MAJOR, SORAMINA_VERSION_MINOR, SORAMINA_VERSION_PATCH};

// "1.0.11", as --version prints it.
inline std::u16string version_number()
{
    return to_decimal(program_version.major) + u"." + to_decimal(program_version.minor) + u"." +
           to_decimal(program_version.revision);
}

// "Ver.1.0.11", as the splash shows it.
inline std::u16string splash_version_text()
{
    return u"Ver." + version_number();
}

}  // namespace soramina
