// The light and the cameras: the board camera of the game view looks straight down so that the
// board fills the on-screen square over which touches are mapped, with a slight perspective so
// that the sides of a stack show and a higher top looks larger; the menu is seen through a rig
// that orbits the board.
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "scene/SceneContext.h"
#include "screen/DadesPantalla.h"

namespace {

rg::AnimationClip OrbitClip() {
    rg::AnimationClip clip;
    clip.name = "Girar";
    clip.length = 60;
    clip.loop = true;
    rg::AnimationTrack turn;
    turn.property = rg::AnimatedProperty::LocalEulerDegrees;
    turn.keys = {{0, {0, 0, 0, 0}}, {60, {0, 360, 0, 0}}};
    clip.tracks.push_back(turn);
    return clip;
}

}  // namespace

void BuildCameras(SceneContext& ctx) {
    rg::Scene& scene = ctx.scene;
    DadesPantalla& dp = *ctx.dp;

    rg::GameObject& light = scene.CreateObject("DirectionalLight");
    light.transform.localRotation = glm::quat(glm::radians(glm::vec3(50, -30, 0)));
    dp.DirectionalLight = &light.AddComponent<rg::Light>();
    dp.DirectionalLight->color = {1, 0.96f, 0.9f, 1};

    // Board camera: straight down from kHeight over the board's centre; at the board's plane half
    // the visible height covers the board square (1000 px of 1920) so one board unit is 100
    // reference pixels there. A cube's top at level 3 looks about 8 % larger.
    constexpr float kHeight = 40;
    rg::GameObject& cameraPla = scene.CreateObject("CameraPla");
    cameraPla.transform.localPosition = {0, kHeight, 0};
    // A camera looks along its local +z: pitched 90 degrees it looks straight down with +z up.
    cameraPla.transform.localRotation = glm::quat(glm::radians(glm::vec3(90, 0, 0)));
    rg::Camera& boardCamera = cameraPla.AddComponent<rg::Camera>();
    const float halfHeight = 5.0f * Layout::ScreenH / Layout::BoardPx;
    boardCamera.fieldOfView = glm::degrees(2 * std::atan(halfHeight / kHeight));
    boardCamera.depth = 1;
    boardCamera.clearsBackground = false;
    dp.CameraPla = &cameraPla;

    rg::GameObject& cameraPrincipal = scene.CreateObject("CameraPrincipal");
    rg::Camera& mainCamera = cameraPrincipal.AddComponent<rg::Camera>();
    mainCamera.depth = 0;
    mainCamera.drawsObjects = false;  // it clears under the background image; CameraPla draws the board
    mainCamera.backgroundColor = {0.08f, 0.09f, 0.12f, 1};
    dp.CameraPrincipal = &cameraPrincipal;

    rg::GameObject& rig = scene.CreateObject("GiradorCamera");
    rg::Animator& orbit = rig.AddComponent<rg::Animator>();
    orbit.clips.push_back(OrbitClip());
    dp.GiradorCamera = &rig;

    // About 30 units from the board's centre, 45 degrees down: the board and its walls stay in
    // the narrow portrait view at every turn of the rig.
    rg::GameObject& turning = scene.CreateObject("CameraGiratoria", &rig);
    turning.transform.localPosition = {0, 21, -21};
    turning.transform.localRotation = glm::quat(glm::radians(glm::vec3(45, 0, 0)));
    rg::Camera& menuCamera = turning.AddComponent<rg::Camera>();
    menuCamera.fieldOfView = 60;
    menuCamera.backgroundColor = {0.30f, 0.53f, 0.68f, 1};
    menuCamera.depth = 2;
    dp.CameraGiratoria = &turning;
}
