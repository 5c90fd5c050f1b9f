# The sound effects: synthesised by tools/make_sounds.py and encoded to OGG at build time, into
# the build tree's data folder (share/rollguard/sounds), where the game finds them as it finds
# its music. ROLLGUARD_SOUND_FILES lists the OGG files; the target rollguard_sounds makes them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
find_program(OGGENC oggenc REQUIRED)
set(ROLLGUARD_SOUND_NAMES ball-cube ball-wall cube-placed cube-refused cube-broken pickup bonus-start bonus-end
    ball-lost game-over new-record button)
set(ROLLGUARD_SOUND_DIR ${CMAKE_BINARY_DIR}/share/rollguard/sounds)
set(SOUND_SCRIPT ${PROJECT_SOURCE_DIR}/tools/make_sounds.py)
set(ROLLGUARD_SOUND_FILES)
foreach(name ${ROLLGUARD_SOUND_NAMES})
  set(ogg ${ROLLGUARD_SOUND_DIR}/${name}.ogg)
  set(wav ${CMAKE_BINARY_DIR}/sound-wav/${name}.wav)
  add_custom_command(OUTPUT ${ogg}
    COMMAND ${Python3_EXECUTABLE} ${SOUND_SCRIPT} --out ${CMAKE_BINARY_DIR}/sound-wav --only ${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ROLLGUARD_SOUND_DIR}
    COMMAND ${OGGENC} -Q -q 2 -o ${ogg} ${wav}
    DEPENDS ${SOUND_SCRIPT}
    COMMENT "Synthesising the sound effect ${name}"
    VERBATIM)
  list(APPEND ROLLGUARD_SOUND_FILES ${ogg})
endforeach()
add_custom_target(rollguard_sounds ALL DEPENDS ${ROLLGUARD_SOUND_FILES})
