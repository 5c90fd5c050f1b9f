# Install rules and Debian packages for the game and the leaderboard service.
# Layout under the prefix: bin/rollguard, bin/rollguard-play (the launcher with the local Top 100),
# bin/rollguard-leaderboard, share/rollguard/music, share/rollguard/icon.png (the window's icon),
# the desktop entry, hicolor icons, AppStream metainfo and the man pages. The game finds its data
# as ../share/rollguard beside its own executable, so a prefix can be moved and no source path
# is built into the program; the build tree gets the same share/rollguard folder (see below).
include(GNUInstallDirs)

set(ROLLGUARD_APP_ID "org.rollguard.Rollguard")
set(ROLLGUARD_ICON_SIZES 16 24 32 48 64 128 256 512)

# The build tree's copy of the data, so a build anywhere finds its music and icon the same way
# an installed game does (build/share/rollguard beside build/rollguard and build/tests/...).
set(ROLLGUARD_BUILD_DATA ${CMAKE_BINARY_DIR}/share/rollguard)
add_custom_target(rollguard_build_data ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_BUILD_DATA}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets/music ${ROLLGUARD_BUILD_DATA}/music
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/assets/icons/rollguard-64.png ${ROLLGUARD_BUILD_DATA}/icon.png
  COMMENT "Copying the game's data into the build tree")
add_dependencies(rollguard rollguard_build_data)

install(TARGETS rollguard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(PROGRAMS packaging/rollguard-play DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT game)
install(TARGETS rollguard-leaderboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)

install(DIRECTORY assets/music/ DESTINATION ${CMAKE_INSTALL_DATADIR}/rollguard/music COMPONENT game
        FILES_MATCHING PATTERN "*.mid")
install(FILES ${ROLLGUARD_SOUND_FILES} DESTINATION ${CMAKE_INSTALL_DATADIR}/rollguard/sounds COMPONENT game)
install(FILES assets/icons/rollguard-64.png DESTINATION ${CMAKE_INSTALL_DATADIR}/rollguard RENAME icon.png
        COMPONENT game)
foreach(size IN LISTS ROLLGUARD_ICON_SIZES)
  install(FILES assets/icons/rollguard-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${ROLLGUARD_APP_ID}.png COMPONENT game)
endforeach()
install(FILES assets/icons/rollguard.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${ROLLGUARD_APP_ID}.svg COMPONENT game)
install(FILES packaging/${ROLLGUARD_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES packaging/${ROLLGUARD_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT game)

# Man pages from the programs' own --help, when help2man is there.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(ROLLGUARD_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  add_custom_command(OUTPUT ${ROLLGUARD_MAN_DIR}/rollguard.6
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_PROGRAM} --no-info --section 6 --name "keep the ball on the board by dropping cubes"
            --include ${PROJECT_SOURCE_DIR}/packaging/rollguard.h2m --output ${ROLLGUARD_MAN_DIR}/rollguard.6
            $<TARGET_FILE:rollguard>
    DEPENDS rollguard ${PROJECT_SOURCE_DIR}/packaging/rollguard.h2m VERBATIM)
  add_custom_command(OUTPUT ${ROLLGUARD_MAN_DIR}/rollguard-leaderboard.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0
            ${HELP2MAN_PROGRAM} --no-info --section 1 --name "self-hosted leaderboard service for Rollguard"
            --output ${ROLLGUARD_MAN_DIR}/rollguard-leaderboard.1 $<TARGET_FILE:rollguard-leaderboard>
    DEPENDS rollguard-leaderboard VERBATIM)
  add_custom_target(rollguard_man ALL DEPENDS ${ROLLGUARD_MAN_DIR}/rollguard.6 ${ROLLGUARD_MAN_DIR}/rollguard-leaderboard.1)
  install(FILES ${ROLLGUARD_MAN_DIR}/rollguard.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
  install(FILES ${ROLLGUARD_MAN_DIR}/rollguard-leaderboard.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT service)
else()
  message(WARNING "help2man not found: no man pages (scripts/setup-deps installs it)")
endif()

# Two Debian packages: `rollguard` (the game) and `rollguard-leaderboard` (the service), with
# their library dependencies found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rollguard)
set(CPACK_PACKAGE_VENDOR "Rollguard developers")
set(CPACK_PACKAGE_CONTACT "Rollguard developers <rollguard@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Portrait arcade game: keep the ball on the board")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME rollguard)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The game loads SDL_mixer and libcurl when it first needs them, so shlibdeps cannot see them.
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
    "libsdl2-mixer-2.0-0, libcurl4, fonts-dejavu-core, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS rollguard-leaderboard)
set(CPACK_COMPONENT_GAME_DESCRIPTION
    "A ball rolls on a 10 x 10 board; touch the board to drop cubes that deflect it and keep it on the board.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME rollguard-leaderboard)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION
    "Self-hosted leaderboard service that keeps Rollguard's online Top 100 in SQLite.")
include(CPack)

if(ROLLGUARD_TESTS AND HELP2MAN_PROGRAM)
  add_test(NAME install.prefix_run_and_validate
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install.prefix_run_and_validate PROPERTIES
    ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 240)
endif()
