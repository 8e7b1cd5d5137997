# Debian's hardening flags (stack protector, fortified functions, format checks, full RELRO
# with immediate binding), taken from dpkg-buildflags as Debian's own packages build. The
# optimisation and debug flags stay the build type's. Not for Debug builds: fortified
# functions need an optimising build, and the sanitizers bring their own checks.
find_program(KORVANE_DPKG_BUILDFLAGS dpkg-buildflags)
set(korvane_debian_default OFF)
if(KORVANE_DPKG_BUILDFLAGS AND NOT KORVANE_SANITIZE AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(korvane_debian_default ON)
endif()
option(KORVANE_DEBIAN_FLAGS "Build with Debian's hardening flags from dpkg-buildflags" ${korvane_debian_default})

if(KORVANE_DEBIAN_FLAGS)
  if(NOT KORVANE_DPKG_BUILDFLAGS)
    message(FATAL_ERROR "KORVANE_DEBIAN_FLAGS needs dpkg-buildflags (Debian's dpkg-dev)")
  endif()
  foreach(kind IN ITEMS CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                            "${KORVANE_DPKG_BUILDFLAGS}" --get ${kind}
                    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    list(FILTER flags EXCLUDE REGEX "^-O|^-g$")
    if(kind STREQUAL "LDFLAGS")
      add_link_options(${flags})
    else()
      add_compile_options(${flags})
    endif()
  endforeach()
endif()
