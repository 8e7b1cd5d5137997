# Installing Korvane as a Linux desktop expects, and the Debian package made from that.
include("${CMAKE_CURRENT_LIST_DIR}/InstallDirs.cmake")
include("${CMAKE_CURRENT_LIST_DIR}/AppId.cmake")

add_subdirectory(data)

install(TARGETS korvane RUNTIME DESTINATION "${KORVANE_INSTALL_BINDIR}")
# The window and terminal hosts, each opened only when it is chosen. Shared objects are not
# executable in a Debian package (as dh_fixperms leaves them).
install(TARGETS korvane_window_module korvane_terminal_module LIBRARY DESTINATION "${KORVANE_INSTALL_MODULEDIR}"
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# A stripped install (cpack's) also drops the sections Debian's own strip drops.
foreach(installed IN ITEMS "${KORVANE_INSTALL_BINDIR}/$<TARGET_FILE_NAME:korvane>"
                           "${KORVANE_INSTALL_MODULEDIR}/$<TARGET_FILE_NAME:korvane_window_module>"
                           "${KORVANE_INSTALL_MODULEDIR}/$<TARGET_FILE_NAME:korvane_terminal_module>")
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${installed}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()")
endforeach()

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
# The Debian revision of the package: its changelog is then changelog.Debian, as lintian
# expects of a package that is not Debian-native.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
