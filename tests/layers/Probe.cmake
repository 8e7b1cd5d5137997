# One row of the layers' table (CMakeLists.txt here): compiles a source that includes HEADER
# with the include folders listed in FOLDERS, standing in FOLDER (empty: elsewhere), and
# checks that it builds, or that it fails because HEADER is not found, as EXPECT says.
foreach(variable IN ITEMS COMPILER FOLDERS HEADER EXPECT PROBE)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "Probe.cmake needs ${variable}")
  endif()
endforeach()

if(HEADER MATCHES "^<")
  file(WRITE "${PROBE}" "#include ${HEADER}\n")
else()
  file(WRITE "${PROBE}" "#include \"${HEADER}\"\n")
endif()
file(STRINGS "${FOLDERS}" folders)
set(arguments -std=c++20 -fsyntax-only)
# A quoted include is looked for in the including file's own folder first.
if(FOLDER)
  list(APPEND arguments -iquote "${FOLDER}")
endif()
foreach(folder IN LISTS folders)
  list(APPEND arguments "-I${folder}")
endforeach()
execute_process(COMMAND "${COMPILER}" ${arguments} "${PROBE}" RESULT_VARIABLE failed OUTPUT_VARIABLE output
                ERROR_VARIABLE output)
file(REMOVE "${PROBE}")

string(REGEX REPLACE "^<(.*)>$" "\\1" name "${HEADER}")
string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${name}")
if(EXPECT STREQUAL "builds")
  if(failed)
    message(FATAL_ERROR "${HEADER} should build here, from ${FOLDER}:\n${output}")
  endif()
elseif(NOT failed)
  message(FATAL_ERROR "${HEADER} builds from ${FOLDER} with these folders, and should not:\n${folders}")
elseif(NOT output MATCHES "${pattern}'?:? (No such file or directory|file not found)")
  message(FATAL_ERROR "${HEADER} fails from ${FOLDER}, but not for want of the header:\n${output}")
endif()
