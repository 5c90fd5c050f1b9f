# Libraries a program may link statically: FreeType (which measures the UI's glyphs, with the
# libraries it reads fonts with) and zlib (replay files). A program whose property RG_HEADLESS_ONLY
# is ON (a program that runs headless only and must start fast) gets Debian's static archives of
# them, so that fewer shared objects load at its start; the others get the shared libraries, which
# SDL_ttf loads anyway. Either way the same library version runs.
add_library(rg_freetype INTERFACE)
add_library(rg_zlib INTERFACE)
if(EMSCRIPTEN)
  target_link_libraries(rg_freetype INTERFACE Freetype::Freetype)
  target_link_libraries(rg_zlib INTERFACE ZLIB::ZLIB)
  return()
endif()

set(RG_STATIC_WANTED "$<BOOL:$<TARGET_PROPERTY:RG_HEADLESS_ONLY>>")
function(rg_static_archives out)
  set(paths)
  foreach(name ${ARGN})
    find_library(RG_STATIC_${name} NAMES lib${name}.a NO_CACHE REQUIRED)
    list(APPEND paths ${RG_STATIC_${name}})
  endforeach()
  set(${out} ${paths} PARENT_SCOPE)
endfunction()
# FreeType's own dependencies, in link order (pkg-config --static --libs freetype2).
rg_static_archives(RG_STATIC_FREETYPE freetype png16 brotlidec brotlicommon z)
rg_static_archives(RG_STATIC_ZLIB z)

target_include_directories(rg_freetype SYSTEM INTERFACE ${FREETYPE_INCLUDE_DIRS})
target_link_libraries(rg_freetype INTERFACE
  "$<IF:${RG_STATIC_WANTED},${RG_STATIC_FREETYPE};m,Freetype::Freetype>")
target_include_directories(rg_zlib SYSTEM INTERFACE ${ZLIB_INCLUDE_DIRS})
target_link_libraries(rg_zlib INTERFACE "$<IF:${RG_STATIC_WANTED},${RG_STATIC_ZLIB},ZLIB::ZLIB>")
