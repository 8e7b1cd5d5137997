# What the web build (the web preset, with emscripten's toolchain) sets before the tree's own
# libraries: the platform, board, opponent and game, the hosts' shared parts and the web host,
# compiled with em++. The fonts and the icons are made at build time by native tools, so a
# native build of psf2cpp and korvane-art is passed in.
set(KORVANE_NATIVE_PSF2CPP "" CACHE FILEPATH "psf2cpp from a native build")
set(KORVANE_NATIVE_ART "" CACHE FILEPATH "korvane-art from a native build")
foreach(tool IN ITEMS KORVANE_NATIVE_PSF2CPP KORVANE_NATIVE_ART)
  if(NOT EXISTS "${${tool}}")
    message(FATAL_ERROR "${tool} must name the native tool (scripts/web builds it)")
  endif()
endforeach()
add_executable(psf2cpp IMPORTED)
set_target_properties(psf2cpp PROPERTIES IMPORTED_LOCATION "${KORVANE_NATIVE_PSF2CPP}")

# Q, Esc and *Break* end the game by throwing across the host's waits, which Asyncify unwinds:
# every library needs exceptions for that.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
# How the page's program is linked: waits unwound by Asyncify, a heap that grows, a runtime
# for a web page that outlives main. The first visit's benchmark builds its floor the same way.
set(KORVANE_PAGE_LINK_OPTIONS -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web
                              -sEXIT_RUNTIME=0)

# Debian's node does not look in /usr/share/nodejs, where emscripten's optimiser finds acorn.
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
