# cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCXX=clang++ -P BuildFuzz.cmake
# Configures the clang build of the fuzz targets once, then builds only them.
if(NOT EXISTS "${BUILD_DIR}/build.ninja")
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${BUILD_DIR} -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_CXX_COMPILER=${CXX}
            -DROLLGUARD_FUZZ=ON -DROLLGUARD_TESTS=OFF -DROLLGUARD_BENCH=OFF
    OUTPUT_QUIET RESULT_VARIABLE configured)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "configuring the fuzz build in ${BUILD_DIR} failed")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target rollguard_fuzz RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "building the fuzz targets in ${BUILD_DIR} failed")
endif()
