# Where the install puts the program and the host modules. The program finds the modules
# from its own place, so the two paths are fixed together here.
include(GNUInstallDirs)

# Debian puts games in games/ (/usr/games, /usr/local/games, both on its default PATH).
option(KORVANE_GAMES_DIR "Install the program in games/ (as Debian's own games are), not in bin/" ON)
if(KORVANE_GAMES_DIR)
  set(KORVANE_INSTALL_BINDIR "games")
else()
  set(KORVANE_INSTALL_BINDIR "${CMAKE_INSTALL_BINDIR}")
endif()
# A private folder of the program's own, where Debian keeps a package's plugins: under the
# multiarch folder where there is one (which also keeps it off ldconfig's path).
if(CMAKE_LIBRARY_ARCHITECTURE)
  set(korvane_moduledir "lib/${CMAKE_LIBRARY_ARCHITECTURE}/korvane")
else()
  set(korvane_moduledir "${CMAKE_INSTALL_LIBDIR}/korvane")
endif()
set(KORVANE_INSTALL_MODULEDIR "${korvane_moduledir}" CACHE STRING
    "Where the window and terminal hosts' modules are installed, relative to the prefix")
foreach(dir IN ITEMS KORVANE_INSTALL_BINDIR KORVANE_INSTALL_MODULEDIR)
  if(IS_ABSOLUTE "${${dir}}")
    message(FATAL_ERROR "${dir} is ${${dir}}: the program and its module must lie under one prefix")
  endif()
endforeach()
# The module's folder as seen from the program's; the build tree keeps the same layout.
file(RELATIVE_PATH KORVANE_MODULEDIR_FROM_BINDIR "/prefix/${KORVANE_INSTALL_BINDIR}"
     "/prefix/${KORVANE_INSTALL_MODULEDIR}")
