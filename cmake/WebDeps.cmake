# Libraries of the browser build, from the prefix that scripts/web-deps builds, under the target
# names the native build gets from the system.
set(ROLLGUARD_WEB_PREFIX "" CACHE PATH "Library prefix built by scripts/web-deps")
if(NOT ROLLGUARD_WEB_PREFIX OR NOT EXISTS "${ROLLGUARD_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "ROLLGUARD_WEB_PREFIX must name a prefix built by scripts/web-deps")
endif()
list(APPEND CMAKE_FIND_ROOT_PATH "${ROLLGUARD_WEB_PREFIX}")
list(APPEND CMAKE_PREFIX_PATH "${ROLLGUARD_WEB_PREFIX}")

# Only the prefix: emscripten's sysroot has an SDL2 package of its own that downloads a port.
foreach(package SDL2 SDL2_ttf SDL2_mixer)
  find_package(${package} REQUIRED CONFIG PATHS "${ROLLGUARD_WEB_PREFIX}/lib/cmake" NO_DEFAULT_PATH
               NO_CMAKE_FIND_ROOT_PATH)
endforeach()

# Static-only builds export the -static targets; the game links the plain names.
foreach(pair "SDL2::SDL2;SDL2::SDL2-static" "SDL2_ttf::SDL2_ttf;SDL2_ttf::SDL2_ttf-static"
             "SDL2_mixer::SDL2_mixer;SDL2_mixer::SDL2_mixer-static")
  list(GET pair 0 plain)
  list(GET pair 1 static)
  if(NOT TARGET ${plain})
    add_library(${plain} INTERFACE IMPORTED)
    target_link_libraries(${plain} INTERFACE ${static})
  endif()
endforeach()

set(WEB_INCLUDE "${ROLLGUARD_WEB_PREFIX}/include")
foreach(header_only glm::glm nlohmann_json::nlohmann_json tomlplusplus::tomlplusplus CLI11::CLI11)
  add_library(${header_only} INTERFACE IMPORTED)
  target_include_directories(${header_only} SYSTEM INTERFACE "${WEB_INCLUDE}")
endforeach()

add_library(PkgConfig::BULLET INTERFACE IMPORTED)
target_include_directories(PkgConfig::BULLET SYSTEM INTERFACE "${WEB_INCLUDE}/bullet")
function(web_library target name)
  set(file "${ROLLGUARD_WEB_PREFIX}/lib/lib${name}.a")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} is missing: rebuild the prefix (scripts/web-deps)")
  endif()
  target_link_libraries(${target} INTERFACE "${file}")
endfunction()
foreach(lib BulletDynamics BulletCollision LinearMath)
  web_library(PkgConfig::BULLET ${lib})
endforeach()

if(NOT TARGET ZLIB::ZLIB)  # freetype's package may have found it already
  add_library(ZLIB::ZLIB INTERFACE IMPORTED)
  target_include_directories(ZLIB::ZLIB SYSTEM INTERFACE "${WEB_INCLUDE}")
  web_library(ZLIB::ZLIB z)
endif()

# libc++ 13 has coroutines only as <experimental/coroutine>, which clang 14 calls deprecated.
add_compile_options(-fwasm-exceptions -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions)
# emcc's optimizing link steps run acorn, which node finds only there; set here so that any
# `cmake --build` of this folder links, not only scripts/web.
set(CMAKE_CXX_LINKER_LAUNCHER env NODE_PATH=/usr/share/nodejs)
