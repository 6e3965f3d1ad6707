# The Debian package, built by `make package` (cpack -G DEB in the build folder).
# Its dependencies are the shared libraries the installed program links, as
# dpkg-shlibdeps finds them, plus what the program needs that no library link
# shows: the Japanese fonts its screens ask for.

set(CPACK_GENERATOR DEB)
# CPack installs through the "preinstall" target, which otherwise builds every
# target first, tests and benchmarks included; the package needs only what the
# install rules name, and `make package` builds that.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(CPACK_PACKAGE_NAME soramina)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Soramina developers")
set(CPACK_PACKAGE_CONTACT "Soramina developers <soramina@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build is RelWithDebInfo; the package carries the program without its
# debugging information.
set(CPACK_STRIP_FILES ON)
# Folders the package creates get the usual modes whatever the builder's umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Without these fonts the screens' Japanese text falls back to whatever CJK
# font the machine has, with other widths, and lines no longer fit. Qt plugins
# the program loads at run time are as invisible to dpkg-shlibdeps as fonts:
# their packages belong on this line too, and so do the offline voice and the sound
# server's client, which the program opens at run time rather than links.
# No qt6-wayland: on a Wayland desktop the program runs through XWayland (Qt's xcb
# platform, in libqt6gui6), where it can centre its window; see prefer_x11_under_wayland.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, libflite1, libpulse0")
# The desktop's speech service is used for the pronunciation button only when it is
# running; without the plugin the program speaks with its own offline voice.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-speech-speechd-plugin")

set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ten-choice English vocabulary drill for lower-secondary pupils")
# A Debian description is one field: after the summary above, the English text
# first, then the Japanese.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"Soramina drills the 210 English words of the first-year textbook
教科書「Corvane」１年 上, lesson by lesson (16 lessons), as ten-choice
questions from Japanese to English or from English to Japanese. An answer
screen on request, a results screen with the score and a line per question,
a full retry or a review of the wrong answers; the last five scores of every
lesson and direction are kept for each user. The screens are in Japanese.

中学生のための10択英単語ドリルです。教科書「Corvane」１年 上の英単語210語を、
16の課ごとに、日本語→英語・英語→日本語の10択で練習します。結果の画面には
点数と合否、全問の記録が出て、やり直しやまちがえた単語だけの復習ができます。
各課の最近5回の点数を利用者ごとに記録します。")

include(CPack)
