# The browser build's outputs: the page in site/ and the headless driver for node.
set(WEB_DIR ${PROJECT_SOURCE_DIR}/web)
set(WEB_SITE ${CMAKE_BINARY_DIR}/site)

# --- Music: the MIDI tracks rendered to OGG (the browser's mixer has no MIDI synthesizer) ---
find_program(FLUIDSYNTH fluidsynth REQUIRED)
find_program(OGGENC oggenc REQUIRED)
set(WEB_SOUNDFONT /usr/share/sounds/sf2/default-GM.sf2 CACHE FILEPATH "General MIDI soundfont for the OGG tracks")
set(WEB_OGG_QUALITY 0 CACHE STRING "oggenc quality of the tracks (-1 to 10)")
file(GLOB MIDI_TRACKS CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/music/*.mid)
set(WEB_MUSIC ${CMAKE_BINARY_DIR}/music)
set(OGG_TRACKS)
foreach(midi ${MIDI_TRACKS})
  get_filename_component(name ${midi} NAME_WE)
  set(ogg ${WEB_MUSIC}/${name}.ogg)
  add_custom_command(OUTPUT ${ogg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_MUSIC}
    COMMAND ${FLUIDSYNTH} -ni -q -g 0.6 -r 44100 -F ${WEB_MUSIC}/${name}.wav -T wav ${WEB_SOUNDFONT} ${midi}
    COMMAND ${OGGENC} -Q -q ${WEB_OGG_QUALITY} -o ${ogg} ${WEB_MUSIC}/${name}.wav
    COMMAND ${CMAKE_COMMAND} -E rm -f ${WEB_MUSIC}/${name}.wav
    DEPENDS ${midi}
    COMMENT "Rendering ${name}.mid to OGG"
    VERBATIM)
  list(APPEND OGG_TRACKS ${ogg})
endforeach()
add_custom_target(web_music DEPENDS ${OGG_TRACKS})

# --- The headless driver for node: the real file system, the native driver's command line ---
set_target_properties(rollguard PROPERTIES SUFFIX ".js")
target_link_options(rollguard PRIVATE
  -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sALLOW_MEMORY_GROWTH=1
  -sFETCH=1  # the browser's HTTP backend links; node-shims.js makes every request fail
  -sMAX_WEBGL_VERSION=2  # the drawing code links (the headless driver never draws)
  "--pre-js=${WEB_DIR}/node-shims.js")
set_property(TARGET rollguard APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/node-shims.js)

# --- The page ---
set(WEB_FONTS /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
set(WEB_PRELOAD)
foreach(font ${WEB_FONTS})
  list(APPEND WEB_PRELOAD "--preload-file=${font}@${font}")  # the path the desktop game reads
endforeach()
# The first track comes with the data file, before the menu; the page fetches the others
# (site/music/, listed in tracks.txt) in the background.
list(GET OGG_TRACKS 0 FIRST_TRACK)
get_filename_component(FIRST_TRACK_NAME ${FIRST_TRACK} NAME)
list(APPEND WEB_PRELOAD "--preload-file=${FIRST_TRACK}@/assets/music/${FIRST_TRACK_NAME}")
set(TRACK_LIST)
foreach(ogg ${OGG_TRACKS})
  get_filename_component(name ${ogg} NAME)
  string(APPEND TRACK_LIST "${name}\n")
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/tracks.txt "${TRACK_LIST}")
add_custom_target(web_site_music
  COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}/music
  COMMAND ${CMAKE_COMMAND} -E copy ${OGG_TRACKS} ${CMAKE_BINARY_DIR}/tracks.txt ${WEB_SITE}/music/
  DEPENDS ${OGG_TRACKS}
  VERBATIM)
add_dependencies(web_site_music web_music)

# The sound effects (cmake/Sounds.cmake) come with the data file: they are small.
list(APPEND WEB_PRELOAD "--preload-file=${ROLLGUARD_SOUND_DIR}@/assets/sounds")

add_executable(rollguard_page src/app/WebMain.cpp)
target_link_libraries(rollguard_page PRIVATE rg_app)
add_dependencies(rollguard_page web_music web_site_music rollguard_sounds)
set_target_properties(rollguard_page PROPERTIES
  OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_options(rollguard_page PRIVATE
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1
  # SDL's audio needs these at run time; without them the page dies when audio opens.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/library-funcs.json"
  -sMINIFY_HTML=0 "--shell-file=${WEB_DIR}/shell.html" "--pre-js=${WEB_DIR}/page.js" ${WEB_PRELOAD})
set_property(TARGET rollguard_page APPEND PROPERTY LINK_DEPENDS ${WEB_DIR}/shell.html ${WEB_DIR}/page.js ${WEB_FONTS} ${OGG_TRACKS} ${ROLLGUARD_SOUND_FILES})
# Pre-compressed copies beside the files, for a server that sends them as they are.
add_custom_command(TARGET rollguard_page POST_BUILD
  COMMAND gzip -9 -k -f -n index.html index.js index.wasm index.data
  WORKING_DIRECTORY ${WEB_SITE}
  VERBATIM)
