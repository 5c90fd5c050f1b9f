# Install rules and Debian packages for the game and the leaderboard service.
# Layout under the prefix: bin/rollguard, bin/rollguard-headless (its headless driver alone, what
# the service verifies with) and bin/rollguard-play (the launcher with the local Top 100; all three
# in games/ with ROLLGUARD_DEBIAN_LAYOUT), bin/rollguard-leaderboard, share/rollguard/music,
# share/rollguard/icon.png (the window's icon), the desktop entry, hicolor icons, AppStream metainfo,
# the man pages, the service's systemd unit and options file, and share/doc with the copyright,
# changelog and the operator's guides. The game finds its data as ../share/rollguard beside its own
# executable, so a prefix can be moved and no source path is built into the program; the build
# tree gets the same share/rollguard folder (see below).
include(GNUInstallDirs)

# The Debian package's places: the game in /usr/games, the options file in /etc/default and the
# unit in /lib/systemd/system. Off, everything stays under the prefix (a user's ~/.local).
option(ROLLGUARD_DEBIAN_LAYOUT "Install the way the Debian packages are laid out" OFF)
if(ROLLGUARD_DEBIAN_LAYOUT)
  set(ROLLGUARD_GAME_BINDIR games)
  set(ROLLGUARD_DEFAULTS_DIR /etc/default)
  set(ROLLGUARD_UNIT_DIR /lib/systemd/system)
else()
  set(ROLLGUARD_GAME_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(ROLLGUARD_DEFAULTS_DIR ${CMAKE_INSTALL_SYSCONFDIR}/default)
  set(ROLLGUARD_UNIT_DIR lib/systemd/system)
endif()
set(ROLLGUARD_GAME_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rollguard)
set(ROLLGUARD_SERVICE_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/rollguard-leaderboard)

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
add_dependencies(rollguard-headless rollguard_build_data)

install(TARGETS rollguard rollguard-headless RUNTIME DESTINATION ${ROLLGUARD_GAME_BINDIR} COMPONENT game)
install(PROGRAMS packaging/rollguard-play DESTINATION ${ROLLGUARD_GAME_BINDIR} COMPONENT game)
install(TARGETS rollguard-leaderboard RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT service)
if(ROLLGUARD_DEBIAN_LAYOUT AND CMAKE_OBJCOPY)
  # As Debian's dh_strip does: the compilers' version notes (.comment, .note) are not needed.
  foreach(program IN ITEMS "game;${ROLLGUARD_GAME_BINDIR}/rollguard" "game;${ROLLGUARD_GAME_BINDIR}/rollguard-headless"
                           "service;${CMAKE_INSTALL_BINDIR}/rollguard-leaderboard")
    list(GET program 0 component)
    list(GET program 1 file)
    install(CODE "execute_process(COMMAND ${CMAKE_OBJCOPY} --remove-section=.comment --remove-section=.note
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" COMMAND_ERROR_IS_FATAL ANY)"
            COMPONENT ${component})
  endforeach()
endif()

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

# The copyright and changelog of both packages, and the service's unit, options file and guides.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(ROLLGUARD_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${ROLLGUARD_DOC_BUILD}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_DOC_BUILD}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/packaging/changelog ${ROLLGUARD_DOC_BUILD}/changelog
  COMMAND ${GZIP_PROGRAM} -9nf ${ROLLGUARD_DOC_BUILD}/changelog
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog VERBATIM)
add_custom_target(rollguard_changelog ALL DEPENDS ${ROLLGUARD_DOC_BUILD}/changelog.gz)
foreach(component game service)
  string(TOUPPER ${component} upper)
  install(FILES packaging/copyright ${ROLLGUARD_DOC_BUILD}/changelog.gz DESTINATION ${ROLLGUARD_${upper}_DOCDIR}
          COMPONENT ${component})
endforeach()
install(FILES docs/operations.md docs/verified-board.md docs/leaderboard-postgresql.md
        DESTINATION ${ROLLGUARD_SERVICE_DOCDIR} COMPONENT service)
install(FILES docs/examples/nginx-rollguard-leaderboard.conf DESTINATION ${ROLLGUARD_SERVICE_DOCDIR}/examples
        COMPONENT service)
install(FILES server/systemd/rollguard-leaderboard.service DESTINATION ${ROLLGUARD_UNIT_DIR} COMPONENT service)
install(FILES packaging/rollguard-leaderboard.default DESTINATION ${ROLLGUARD_DEFAULTS_DIR}
        RENAME rollguard-leaderboard COMPONENT service)

# Man pages from the programs' own --help, when help2man is there, compressed as man expects.
find_program(HELP2MAN_PROGRAM help2man)
if(HELP2MAN_PROGRAM)
  set(ROLLGUARD_MAN_DIR ${CMAKE_BINARY_DIR}/man)
  set(ROLLGUARD_MAN_PAGES)
  # rg_man_page(PAGE SECTION SUMMARY PROGRAM [EXTRA...]): PAGE.SECTION.gz from `PROGRAM --help`.
  function(rg_man_page page section summary program)
    set(out ${ROLLGUARD_MAN_DIR}/${page}.${section})
    add_custom_command(OUTPUT ${out}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_MAN_DIR}
      COMMAND ${CMAKE_COMMAND} -E env ASAN_OPTIONS=detect_leaks=0 ROLLGUARD_GAME=$<TARGET_FILE:rollguard>
              ${HELP2MAN_PROGRAM} --no-info --no-discard-stderr --section ${section} --name ${summary}
              ${ARGN} --output ${out} ${program}
      COMMAND ${GZIP_PROGRAM} -9nf ${out}
      DEPENDS ${program} rollguard ${PROJECT_SOURCE_DIR}/packaging/${page}.h2m VERBATIM)
    set(ROLLGUARD_MAN_PAGES ${ROLLGUARD_MAN_PAGES} ${out}.gz PARENT_SCOPE)
  endfunction()
  rg_man_page(rollguard 6 "keep the ball on the board by dropping cubes" $<TARGET_FILE:rollguard>
              --include ${PROJECT_SOURCE_DIR}/packaging/rollguard.h2m)
  rg_man_page(rollguard-headless 6 "play Rollguard headless, driven by a script or a replay"
              $<TARGET_FILE:rollguard-headless> --include ${PROJECT_SOURCE_DIR}/packaging/rollguard-headless.h2m)
  rg_man_page(rollguard-play 6 "play Rollguard with the local Top 100" ${PROJECT_SOURCE_DIR}/packaging/rollguard-play
              --include ${PROJECT_SOURCE_DIR}/packaging/rollguard-play.h2m)
  rg_man_page(rollguard-leaderboard 1 "self-hosted leaderboard service for Rollguard"
              $<TARGET_FILE:rollguard-leaderboard> --include ${PROJECT_SOURCE_DIR}/packaging/rollguard-leaderboard.h2m)
  add_custom_target(rollguard_man ALL DEPENDS ${ROLLGUARD_MAN_PAGES})
  install(FILES ${ROLLGUARD_MAN_DIR}/rollguard.6.gz ${ROLLGUARD_MAN_DIR}/rollguard-headless.6.gz
                ${ROLLGUARD_MAN_DIR}/rollguard-play.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
  install(FILES ${ROLLGUARD_MAN_DIR}/rollguard-leaderboard.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
          COMPONENT service)
else()
  message(WARNING "help2man not found: no man pages (scripts/setup-deps installs it)")
endif()

# Two Debian packages: `rollguard` (the game) and `rollguard-leaderboard` (the service), with
# their library dependencies found by dpkg-shlibdeps, and stripped programs.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rollguard)
set(CPACK_PACKAGE_VENDOR "Rollguard developers")
set(CPACK_PACKAGE_CONTACT "Rollguard developers <rollguard@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game service)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE rollguard)
set(CPACK_DEBIAN_GAME_PACKAGE_NAME rollguard)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
# The game loads SDL_mixer, libcurl and Xlib when it first needs them, so shlibdeps cannot see them:
# scripts/package works their exact dependencies out from the functions the game looks up and
# passes them here. SDL itself opens libGL (X11) or libEGL (Wayland).
set(ROLLGUARD_RUNTIME_DEPENDS "libsdl2-mixer-2.0-0, libcurl4" CACHE STRING
    "Depends of the libraries the game opens at run time")
set(CPACK_DEBIAN_GAME_PACKAGE_DEPENDS
    "${ROLLGUARD_RUNTIME_DEPENDS}, libgl1, libegl1, fonts-dejavu-core, timgm6mb-soundfont | fluid-soundfont-gm")
set(CPACK_DEBIAN_GAME_PACKAGE_RECOMMENDS rollguard-leaderboard)
set(CPACK_COMPONENT_GAME_DESCRIPTION "portrait arcade game: keep the ball on the board
A ball rolls on a 10 x 10 board: touch the board to drop cubes that
deflect it and keep it there. The ball speeds up every second, and bonus
balls bring extra balls, walls, rains of cubes and more. Your score is the
time you survived, kept in a Top 100 served by a leaderboard service on
your own machine (rollguard-play starts it). Texts in Catalan, Spanish and
English; plays with the mouse, a touch screen, the keyboard or a game
controller.")
set(CPACK_DEBIAN_SERVICE_PACKAGE_NAME rollguard-leaderboard)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVICE_PACKAGE_SUGGESTS rollguard)
set(CPACK_DEBIAN_SERVICE_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/packaging/conffiles)
set(CPACK_COMPONENT_SERVICE_DESCRIPTION "self-hosted leaderboard service for Rollguard
An HTTP service that keeps Rollguard's online Top 100 in SQLite or
PostgreSQL, behind the codes the game is given, with per-address limits,
TLS, Prometheus metrics and a systemd unit. With the game installed it
also keeps a verified board: each saved game is played again headless
before it is listed. The operator's guide is in
/usr/share/doc/rollguard-leaderboard/operations.md.")
include(CPack)

if(ROLLGUARD_TESTS AND HELP2MAN_PROGRAM)
  add_test(NAME install.prefix_run_and_validate
           COMMAND ${PROJECT_SOURCE_DIR}/tests/install_check.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(install.prefix_run_and_validate PROPERTIES
    ENVIRONMENT "MESA_SHADER_CACHE_DISABLE=true;SDL_AUDIODRIVER=dummy;ASAN_OPTIONS=detect_leaks=0" TIMEOUT 240)
endif()
