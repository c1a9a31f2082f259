# The Debian package (scripts/package): `cpack -G DEB` in a build of the
# package preset. Dependencies come from the programs' shared libraries
# (dpkg-shlibdeps) plus what they load at run time; the debug symbols go into
# a package of their own.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tilvern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "jigsaw puzzle that carries its own picture")
set(CPACK_PACKAGE_DESCRIPTION "Tilvern cuts its picture, “Evening Glow”, into 1440 pieces with classic
knobs, scatters them over a board and lets you put the picture together
again: drag pieces, groups and rubber-band selections, snap and join them,
zoom and scroll. The game is saved after every join and resumes at the
next start.

tilvern-make turns any colour JPEG picture into a puzzle of its own, one
file that runs anywhere; tilvern-tool is the puzzle's core without a window.")
set(CPACK_PACKAGE_CONTACT "${TILVERN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TILVERN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the X11 platform plugin and the fonts the
# shell asks fontconfig for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-liberation2, fonts-dejavu-core")
# Also loaded at run time, and the program runs without them: the Wayland
# platform plugin (X11 through XWayland otherwise) and the toolkit's own
# dialog texts in the player's language.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-translations-l10n")
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
# Not stripped here: the debug-symbol package takes the symbols out first.
set(CPACK_STRIP_FILES OFF)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
