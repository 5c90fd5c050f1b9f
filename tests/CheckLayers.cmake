# Fails when a file of the game's folders includes a header of SDL, OpenGL, Bullet, curl or
# SQLite: game code reaches them only through the engine layer (src/platform). Fails as well when
# one includes the engine's run state, frame input or physics world: game code reaches those
# through the static facades (platform/Facades.h).
# Run as: cmake -DROOT=<source dir> -P CheckLayers.cmake
set(game_folders game field screen texts scores ads scene)
set(forbidden [=[#[ \t]*include[ \t]*[<"](SDL[^>"]*|GL/[^>"]*|GLES[^>"]*|glad/[^>"]*|btBullet[^>"]*|bullet/[^>"]*|BulletCollision/[^>"]*|BulletDynamics/[^>"]*|LinearMath/[^>"]*|curl/[^>"]*|sqlite3[^>"]*|platform/render/Gl\.h)[>"]]=])
set(behind_facades [=[#[ \t]*include[ \t]*[<"]platform/(core/EngineContext|input/FrameInput|physics/PhysicsWorld)\.h[>"]]=])

# The lines of the game's files matching `pattern`, one "  file: line" each, into `out`.
function(offending_lines pattern out)
  set(found "")
  foreach(folder IN LISTS game_folders)
    file(GLOB_RECURSE files "${ROOT}/src/${folder}/*.h" "${ROOT}/src/${folder}/*.cpp")
    foreach(f IN LISTS files)
      file(STRINGS "${f}" lines REGEX "${pattern}")
      foreach(line IN LISTS lines)
        file(RELATIVE_PATH rel "${ROOT}" "${f}")
        string(APPEND found "  ${rel}: ${line}\n")
      endforeach()
    endforeach()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

offending_lines("${forbidden}" libraries)
offending_lines("${behind_facades}" internals)
set(failures "")
if(libraries)
  string(APPEND failures "game code includes platform libraries directly:\n${libraries}")
endif()
if(internals)
  string(APPEND failures "game code includes engine internals the static facades stand for "
                         "(include platform/Facades.h):\n${internals}")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "game folders include no SDL, GL, Bullet, curl or SQLite header, and no engine internal behind the facades")
