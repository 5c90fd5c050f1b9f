# Compile and link flags every build shares: Debian's hardening, source paths mapped away from the
# programs, and warnings as errors where asked.
option(ROLLGUARD_HARDENING "Build with Debian's hardening flags (dpkg-buildflags, every feature)" ON)
option(ROLLGUARD_WERROR "Turn every compiler warning into an error" OFF)

if(ROLLGUARD_WERROR)
  add_compile_options(-Werror)
endif()

# __FILE__ (assertion messages) names sources relative to the source tree, so no build-tree path
# ends up in an installed program (the debug information keeps its paths, for a debugger in the
# build tree; the packages' programs are stripped). Under ccache (CCACHE_BASEDIR is the source tree)
# the compiler is given paths relative to the build folder instead, which the second map takes.
file(RELATIVE_PATH ROLLGUARD_SOURCE_FROM_BUILD ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
string(REGEX REPLACE "/$" "" ROLLGUARD_SOURCE_FROM_BUILD "${ROLLGUARD_SOURCE_FROM_BUILD}")
if(CCACHE_PROGRAM)
  # One flag for every worktree at the same depth, so ccache can share their objects.
  add_compile_options(-fmacro-prefix-map=${ROLLGUARD_SOURCE_FROM_BUILD}/=)
else()
  add_compile_options(-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
endif()

if(ROLLGUARD_HARDENING AND NOT EMSCRIPTEN)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(NOT DPKG_BUILDFLAGS)
    message(WARNING "dpkg-buildflags not found (Debian package dpkg-dev): building without the hardening flags")
  else()
    set(ROLLGUARD_HARDENING_COMPILE)
    foreach(kind CPPFLAGS CXXFLAGS)
      execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
                      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
      separate_arguments(flags UNIX_COMMAND "${flags}")
      list(APPEND ROLLGUARD_HARDENING_COMPILE ${flags})
    endforeach()
    # The build type chooses the optimisation and the debug information, and the map above names
    # the sources. FORTIFY needs an optimising build (GCC warns without one).
    list(FILTER ROLLGUARD_HARDENING_COMPILE EXCLUDE REGEX "^-(O.*|g.*|ffile-prefix-map=.*|D_FORTIFY_SOURCE=.*)$")
    execute_process(COMMAND env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get LDFLAGS
                    OUTPUT_VARIABLE ROLLGUARD_HARDENING_LINK OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(ROLLGUARD_HARDENING_LINK UNIX_COMMAND "${ROLLGUARD_HARDENING_LINK}")
    add_compile_options(${ROLLGUARD_HARDENING_COMPILE} $<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=2>)
    # What newer dpkg-buildflags add too. (Not -fcf-protection: bookworm's C start files carry no
    # IBT/SHSTK property, so the linked program would not have it either.)
    add_compile_options(-fstack-clash-protection)
    add_link_options(${ROLLGUARD_HARDENING_LINK})
  endif()
endif()
