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

# --- The page's icons, drawn from the game's icon ---
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
set(WEB_ICON ${PROJECT_SOURCE_DIR}/assets/icons/rollguard.svg)
# The maskable icon: the drawing inside the middle 70 % (the part every mask shape keeps), on the
# board's colour to the edges.
file(READ ${WEB_ICON} icon_svg)
string(REGEX REPLACE "^.*<svg[^>]*>" "" icon_body "${icon_svg}")
string(REGEX REPLACE "</svg>.*$" "" icon_body "${icon_body}")
file(WRITE ${CMAKE_BINARY_DIR}/icon-maskable.svg
  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">"
  "<rect width=\"256\" height=\"256\" fill=\"#141d33\"/><g transform=\"translate(38.4 38.4) scale(0.7)\">"
  "${icon_body}</g></svg>\n")
set(WEB_ICONS)
foreach(icon "icon-32:32:${WEB_ICON}" "icon-192:192:${WEB_ICON}" "icon-512:512:${WEB_ICON}"
             "apple-touch-icon:180:${CMAKE_BINARY_DIR}/icon-maskable.svg"
             "icon-maskable-512:512:${CMAKE_BINARY_DIR}/icon-maskable.svg")
  string(REPLACE ":" ";" parts "${icon}")
  list(GET parts 0 name)
  list(GET parts 1 size)
  list(GET parts 2 source)
  set(png ${WEB_SITE}/icons/${name}.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${WEB_SITE}/icons
    COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${source}
    DEPENDS ${source} ${WEB_ICON}
    VERBATIM)
  list(APPEND WEB_ICONS ${png})
endforeach()
add_custom_target(web_icons DEPENDS ${WEB_ICONS})

# --- The page ---
# The fonts cut down to what the first frame needs: the game's texts in its three languages,
# Latin-1 and Latin Extended-A for names, punctuation, the euro, the marks on the replay's controls
# and U+FFFD (drawn for what is missing); names in other scripts get their glyphs from the whole
# fonts fetched after the first frame. Without hinting: a third of the size, and a phone's screen
# at two or more device pixels per CSS pixel does not need it.
find_program(PYFTSUBSET pyftsubset REQUIRED)
set(WEB_FONT_GLYPHS "U+0020-007E,U+00A0-017F,U+2000-206F,U+20AC,U+21BB,U+25B6,U+2715,U+275A,U+FFFD")
set(WEB_FONTS)
set(WEB_WHOLE_FONTS)
set(WEB_PRELOAD)
foreach(font /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf)
  get_filename_component(name ${font} NAME)
  set(subset ${CMAKE_BINARY_DIR}/fonts/${name})
  add_custom_command(OUTPUT ${subset}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts
    COMMAND ${PYFTSUBSET} ${font} --unicodes=${WEB_FONT_GLYPHS} --layout-features=* --no-hinting
            --output-file=${subset}
    DEPENDS ${font}
    COMMENT "Cutting ${name} down to the page's glyphs"
    VERBATIM)
  list(APPEND WEB_FONTS ${subset})
  list(APPEND WEB_PRELOAD "--preload-file=${subset}@${font}")  # the path the desktop game reads
  # The whole font, fetched once the first frame shows: the glyphs of names in other scripts.
  set(whole ${CMAKE_BINARY_DIR}/fonts-whole/${name})
  add_custom_command(OUTPUT ${whole}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fonts-whole
    COMMAND ${PYFTSUBSET} ${font} --unicodes=* --layout-features=* --no-hinting --output-file=${whole}
    DEPENDS ${font}
    COMMENT "Taking the hinting out of ${name}"
    VERBATIM)
  list(APPEND WEB_WHOLE_FONTS ${whole})
endforeach()
add_custom_target(web_fonts DEPENDS ${WEB_FONTS} ${WEB_WHOLE_FONTS})

# The sound effects (cmake/Sounds.cmake) come with the data file: they are small.
list(APPEND WEB_PRELOAD "--preload-file=${ROLLGUARD_SOUND_DIR}@/assets/sounds")

add_executable(rollguard_page src/app/WebMain.cpp)
target_link_libraries(rollguard_page PRIVATE rg_app)
add_dependencies(rollguard_page web_music web_icons web_fonts rollguard_sounds)
set_target_properties(rollguard_page PROPERTIES
  OUTPUT_NAME index SUFFIX ".html" RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE})
target_link_options(rollguard_page PRIVATE
  -sENVIRONMENT=web  # no code for node or workers in the page's script
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sFETCH=1 -lidbfs.js -sALLOW_MEMORY_GROWTH=1
  # The game draws with WebGL2's core alone: enabling every extension the browser offers cost the
  # start-up about 60 ms at a phone's speed.
  -sGL_SUPPORT_AUTOMATIC_ENABLE_EXTENSIONS=0
  # SDL's audio needs these at run time; without them the page dies when audio opens.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${WEB_DIR}/library-funcs.json"
  -sMINIFY_HTML=0 "--shell-file=${WEB_DIR}/shell.html" "--pre-js=${WEB_DIR}/page.js" ${WEB_PRELOAD})
set(WEB_FINISH ${WEB_DIR}/finish-site.mjs ${WEB_DIR}/sw.js ${WEB_DIR}/manifest.webmanifest)
set_property(TARGET rollguard_page APPEND PROPERTY LINK_DEPENDS
  ${WEB_DIR}/shell.html ${WEB_DIR}/page.js ${WEB_FONTS} ${WEB_WHOLE_FONTS} ${OGG_TRACKS} ${WEB_FINISH} ${WEB_ICONS}
  ${ROLLGUARD_SOUND_FILES})
# Hashed names, the service worker, the favicon, the gzip and brotli copies (the music and the
# whole fonts are fetched after the first frame, the first track too).
find_program(BROTLI brotli REQUIRED)
add_custom_command(TARGET rollguard_page POST_BUILD
  COMMAND node ${WEB_DIR}/finish-site.mjs ${WEB_SITE} ${WEB_DIR} ${OGG_TRACKS} ${WEB_WHOLE_FONTS}
  VERBATIM)
