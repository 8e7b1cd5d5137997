# Configures and builds the fuzz targets with clang, or runs one target for a bounded time on
# a copy of its seed corpus. Fails when the build fails or the target finds a fault.
#   cmake -DSOURCE=<fuzz dir> -DBUILD=<dir> -P RunFuzzers.cmake                         build
#   cmake -DSOURCE=<fuzz dir> -DBUILD=<dir> -DTARGET=<name> -DSECONDS=<n> -P RunFuzzers.cmake   run
foreach(var IN ITEMS SOURCE BUILD)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

if(NOT DEFINED TARGET)
  find_program(CLANGXX NAMES clang++ clang++-14 REQUIRED)
  execute_process(
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}/targets" -B "${BUILD}" -G Ninja "-DCMAKE_CXX_COMPILER=${CLANGXX}"
            -DCMAKE_BUILD_TYPE=RelWithDebInfo
    RESULT_VARIABLE configured)
  if(configured)
    message(FATAL_ERROR "configuring the fuzz targets failed")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD}" RESULT_VARIABLE built)
  if(built)
    message(FATAL_ERROR "building the fuzz targets failed")
  endif()
  return()
endif()

if(NOT DEFINED SECONDS)
  message(FATAL_ERROR "SECONDS is not set")
endif()
# New inputs go to a scratch copy, so the corpus in the tree stays as it is.
set(corpus "${BUILD}/corpus/${TARGET}")
file(REMOVE_RECURSE "${corpus}")
file(COPY "${SOURCE}/corpus/${TARGET}/" DESTINATION "${corpus}")
execute_process(
  COMMAND "${BUILD}/fuzz_${TARGET}" -max_total_time=${SECONDS} -max_len=512 -timeout=10 -rss_limit_mb=1024
          "-artifact_prefix=${BUILD}/${TARGET}-" -print_final_stats=1 "${corpus}"
  RESULT_VARIABLE status
  ERROR_VARIABLE log)
string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second\\(s\\)" done "${log}")
message(STATUS "fuzz_${TARGET}: ${done}")
if(status)
  message("${log}")
  message(FATAL_ERROR "fuzz_${TARGET} found a fault (exit status ${status}); the input is in ${BUILD}")
endif()
