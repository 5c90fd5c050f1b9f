# Fails when engine code reaches the current engine context other than through the static
# facades the game's components use (platform/Facades.h, Scene::Current, AdsSdk::Instance): under
# src/platform only the facades' own files may call EngineContext::Current(), and the engine's own
# classes (the engine's frame, the UI's input, layout and draw list, the physics world, the frame
# renderer) use none of the facades that read it, but the context or the part of it they are given.
# Run as: cmake -DROOT=<source dir> -P CheckEngineContext.cmake
cmake_minimum_required(VERSION 3.25)
set(facade_files
  platform/ads/AdsSdk.cpp platform/app/Application.cpp platform/core/Assert.cpp
  platform/core/EngineContext.cpp platform/core/EngineContext.h platform/core/Log.cpp
  platform/core/Random.cpp platform/core/Scene.cpp platform/core/Time.cpp platform/http/Http.cpp
  platform/input/Input.cpp platform/physics/Physics.cpp)
set(engine_classes
  platform/core/Engine.h platform/core/Engine.cpp platform/ui/UiSystem.h platform/ui/UiSystem.cpp
  platform/ui/UiLayout.h platform/ui/UiLayout.cpp platform/ui/UiDrawList.h platform/ui/UiDrawList.cpp
  platform/physics/BulletWorld.h platform/physics/BulletWorld.cpp platform/render/FrameRenderer.h
  platform/render/FrameRenderer.cpp platform/ui/UiRenderer.h platform/ui/UiRenderer.cpp)
set(current [=[EngineContext::Current\(]=])
set(facades [=[(Time::[a-zA-Z]+\(|Input::(Current|TakePending)\(|Application::[A-Za-z]+\(|Scene::(Current|SetCurrent)\(|RewardedVideo::Instance\(|AdsSdk::Instance\(|UiFocus::Current\(|Random::[A-Za-z]+\(|Physics::CheckBox\(|EngineContext::Current\(|(^|[^.>A-Za-z_])PerRun<)]=])

set(offenders "")
file(GLOB_RECURSE files RELATIVE "${ROOT}/src" "${ROOT}/src/platform/*.h" "${ROOT}/src/platform/*.cpp")
foreach(f IN LISTS files)
  if(f IN_LIST facade_files)
    continue()
  endif()
  if(f IN_LIST engine_classes)
    set(pattern "${facades}")
  else()
    set(pattern "${current}")
  endif()
  file(STRINGS "${ROOT}/src/${f}" lines REGEX "${pattern}")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    string(APPEND offenders "  src/${f}: ${line}\n")
  endforeach()
endforeach()
if(offenders)
  message(FATAL_ERROR "engine code reads the current context instead of the one it is given:\n${offenders}")
endif()
message(STATUS "under src/platform only the static facades read the current engine context")
