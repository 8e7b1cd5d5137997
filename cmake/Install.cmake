# Installing Korvane as a Linux desktop expects, and the Debian package made from that.
include(GNUInstallDirs)

include("${CMAKE_CURRENT_LIST_DIR}/AppId.cmake")

option(KORVANE_GAMES_DIR "Install the program in games/ (as Debian's own games are), not in bin/" OFF)
if(KORVANE_GAMES_DIR)
  set(KORVANE_INSTALL_BINDIR "games")
else()
  set(KORVANE_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}")
endif()

add_subdirectory(data)

install(TARGETS korvane RUNTIME DESTINATION "${KORVANE_INSTALL_BINDIR}")

set(KORVANE_MAINTAINER "Korvane developers <developers@korvane.invalid>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "korvane")
set(CPACK_PACKAGE_VENDOR "The Korvane developers")
set(CPACK_PACKAGE_CONTACT "${KORVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Reversi on a ten by ten board, as on an old PC")
# Debian wants the long description in lines that fit 80 columns.
string(JOIN "\n" CPACK_DEBIAN_PACKAGE_DESCRIPTION
       "Korvane is Reversi on a board of ten by ten cells, for one player against"
       "the computer or two players at one keyboard. It looks and plays like a game"
       "written for the PC's EGA and VGA screens, down to its pixels, and runs in a"
       "window, in a terminal, or headless from a key script.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://korvane.github.io/")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
