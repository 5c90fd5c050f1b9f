# Compiles one-line files that include a header each, with exactly the command a source of a layer
# is compiled with (from compile_commands.json): game code finds the game's and the engine's
# interface headers, not app code or the engine's backends; engine code finds its own headers,
# backends included, and no game or app header.
# Run as: cmake -DCOMPILE_COMMANDS=<file> -DGAME_SOURCE=<a game .cpp> -DENGINE_SOURCES=<engine .cpp;...>
#               -DWORK=<scratch dir> -P CheckIncludeRoots.cmake
set(game_reachable platform/Facades.h platform/core/Scene.h platform/ui/UiComponents.h game/ControladorJoc.h
    scene/Screens.h scores/LeaderboardRow.h)
set(game_unreachable app/dump/Dump.h app/runtime/GameRuntime.h replay/Replay.h platform/render/Gl.h platform/physics/BulletWorld.h
    platform/http/CurlLibrary.h platform/audio/MixerLibrary.h)
set(engine_reachable platform/Facades.h platform/core/Scene.h platform/ui/UiComponents.h Version.h)
set(engine_unreachable game/ControladorJoc.h field/BoardCursor.h scene/Screens.h scores/LeaderboardRow.h
    texts/Literals.h app/host/Host.h replay/Replay.h)

file(READ "${COMPILE_COMMANDS}" commands)
string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")

# The source's command without its input, output and dependency-file arguments, into `base` and
# `directory` of the caller.
function(command_of source)
  set(command "")
  foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(file STREQUAL source)
      string(JSON command GET "${commands}" ${i} command)
      string(JSON dir GET "${commands}" ${i} directory)
      break()
    endif()
  endforeach()
  if(NOT command)
    message(FATAL_ERROR "${source} is not in ${COMPILE_COMMANDS}")
  endif()
  separate_arguments(words UNIX_COMMAND "${command}")
  set(words_left "")
  set(skip_next FALSE)
  foreach(word IN LISTS words)
    if(skip_next)
      set(skip_next FALSE)
    elseif(word MATCHES "^-(o|c|MT|MF)$")
      set(skip_next TRUE)
    elseif(NOT word STREQUAL "-MD" AND NOT word STREQUAL source)
      list(APPEND words_left "${word}")
    endif()
  endforeach()
  set(base "${words_left}" PARENT_SCOPE)
  set(directory "${dir}" PARENT_SCOPE)
endfunction()

file(MAKE_DIRECTORY "${WORK}")
set(failures "")
function(probe layer header expect_found)
  string(MAKE_C_IDENTIFIER "${layer}_${header}" id)
  set(source "${WORK}/probe_${id}.cpp")
  file(WRITE "${source}" "#include \"${header}\"\n")
  execute_process(COMMAND ${base} -fsyntax-only "${source}" WORKING_DIRECTORY "${directory}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(FIND "${err}" "${header}: No such file" missing)
  if(expect_found AND NOT result EQUAL 0)
    string(APPEND failures "  ${header} should compile in ${layer}:\n${err}\n")
  elseif(NOT expect_found AND missing EQUAL -1)
    string(APPEND failures "  ${header} should not be found from ${layer} (result ${result}):\n${err}\n")
  endif()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

function(probe_layer layer source reachable unreachable)
  command_of("${source}")
  foreach(header IN LISTS reachable)
    probe("${layer} (${source})" "${header}" TRUE)
  endforeach()
  foreach(header IN LISTS unreachable)
    probe("${layer} (${source})" "${header}" FALSE)
  endforeach()
  set(failures "${failures}" PARENT_SCOPE)
endfunction()

probe_layer("game code" "${GAME_SOURCE}" "${game_reachable}" "${game_unreachable}")
# Engine code also finds the backends' own headers.
foreach(source IN LISTS ENGINE_SOURCES)
  probe_layer("engine code" "${source}" "${engine_reachable};platform/render/Gl.h" "${engine_unreachable}")
endforeach()
if(failures)
  message(FATAL_ERROR "include roots are wrong:\n${failures}")
endif()
message(STATUS "game code sees its own and the engine's interface headers only; engine code no game header")
