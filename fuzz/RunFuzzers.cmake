# Configures and builds the fuzz targets with clang, then runs each one for a bounded time
# on a copy of its seed corpus. Fails when a build fails or a target finds a fault.
#   cmake -DSOURCE=<fuzz dir> -DBUILD=<dir> -DSECONDS=<per target> -P RunFuzzers.cmake
foreach(var IN ITEMS SOURCE BUILD SECONDS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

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

foreach(target IN ITEMS key_script number_line key_decoder utf8)
  # New inputs go to a scratch copy, so the corpus in the tree stays as it is.
  set(corpus "${BUILD}/corpus/${target}")
  file(REMOVE_RECURSE "${corpus}")
  file(COPY "${SOURCE}/corpus/${target}/" DESTINATION "${corpus}")
  execute_process(
    COMMAND "${BUILD}/fuzz_${target}" -max_total_time=${SECONDS} -max_len=512 -timeout=10 -rss_limit_mb=1024
            "-artifact_prefix=${BUILD}/${target}-" -print_final_stats=1 "${corpus}"
    RESULT_VARIABLE status
    ERROR_VARIABLE log)
  string(REGEX MATCH "Done [0-9]+ runs in [0-9]+ second\\(s\\)" done "${log}")
  string(REGEX MATCH "stat::number_of_executed_units: *[0-9]+" units "${log}")
  message(STATUS "fuzz_${target}: ${done}")
  if(status)
    message("${log}")
    message(FATAL_ERROR "fuzz_${target} found a fault (exit status ${status}); the input is in ${BUILD}")
  endif()
endforeach()
