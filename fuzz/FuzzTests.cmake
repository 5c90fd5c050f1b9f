# Runs each fuzz target briefly as a test. The targets are built by clang in a build of their own
# (ROLLGUARD_FUZZ_BUILD_DIR), which the test fuzz.build configures when needed and brings up to date.
find_program(ROLLGUARD_CLANGXX clang++)
if(NOT ROLLGUARD_CLANGXX)
  message(STATUS "clang++ not found: the fuzz targets are skipped")
  return()
endif()

set(ROLLGUARD_FUZZ_BUILD_DIR "${CMAKE_BINARY_DIR}/fuzz-clang" CACHE PATH "Build folder of the fuzz targets (clang)")
set(ROLLGUARD_FUZZ_SECONDS 10 CACHE STRING "Seconds each fuzz target runs as a test")

add_test(NAME fuzz.build
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DBUILD_DIR=${ROLLGUARD_FUZZ_BUILD_DIR}
          -DCXX=${ROLLGUARD_CLANGXX} -P ${CMAKE_CURRENT_LIST_DIR}/BuildFuzz.cmake)
set_tests_properties(fuzz.build PROPERTIES FIXTURES_SETUP rollguard_fuzz_targets TIMEOUT 600 LABELS "fuzz;stress")

foreach(target leaderboard_reply_fuzz leaderboard_date_fuzz leaderboard_escape_fuzz replay_file_fuzz)
  set(work "${CMAKE_BINARY_DIR}/fuzz-runs/${target}")
  file(MAKE_DIRECTORY "${work}/corpus")
  # New inputs go to the first corpus folder, in the build tree; the seeds are only read.
  add_test(NAME fuzz.${target}
    COMMAND ${ROLLGUARD_FUZZ_BUILD_DIR}/fuzz/${target} -max_total_time=${ROLLGUARD_FUZZ_SECONDS}
            -rss_limit_mb=2048 -timeout=10 -artifact_prefix=${work}/ ${work}/corpus
            ${CMAKE_CURRENT_LIST_DIR}/corpus/${target}
    WORKING_DIRECTORY ${work})
  set_tests_properties(fuzz.${target} PROPERTIES FIXTURES_REQUIRED rollguard_fuzz_targets
                       TIMEOUT 120 ENVIRONMENT "UBSAN_OPTIONS=halt_on_error=1" LABELS "fuzz;stress")
endforeach()
