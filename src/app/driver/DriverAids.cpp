/*
 * Reaches into the current scene to set a field's text, move the ball or drop a pickup. Each
 * function looks up what it needs first and reports a failure before changing anything.
 */
#include "app/driver/DriverAids.h"

#include "field/Bonuses.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/ui/UiComponents.h"
#include "scene/SceneIndex.h"

namespace DriverAids {

bool SetInputText(const std::string& name, const std::string& text, std::string& error) {
    SceneIndex* index = SceneIndex::Find();
    rg::InputField* field = index ? index->Input(name) : nullptr;
    // The comma operator fills `error` first and then makes the returned value false.
    if (!field) return error = "unknown input field '" + name + "'", false;
    field->SetText(text);
    return true;
}

bool PlaceBall(float x, float z, float vx, float vz, std::string& error) {
    rg::GameObject* ball = rg::CurrentScene().FindWithTag(Tags::Bola);
    if (!ball) return error = "there is no ball", false;
    // Only x and z are given, so the ball keeps its present height.
    const glm::vec3 p = ball->transform.Position();
    ball->transform.SetPosition({x, p.y, z});
    // Replaces the whole velocity, vertical part included; a ball without a Rigidbody is just
    // moved.
    if (auto* rb = ball->GetComponent<rg::Rigidbody>()) rb->velocity = {vx, 0, vz};
    return true;
}

bool PlacePickup(const std::string& kind, float x, float z, std::string& error) {
    Bonuses::Bonus bonus;
    if (!BonusFromName(kind, bonus)) return error = "unknown kind '" + kind + "'", false;
    ControladorJoc* cj = ControladorJoc::OfScene();
    if (!cj) return error = "no controller", false;
    cj->PosarBonus(bonus, {x, 0.5f, z});
    return true;
}

}  // namespace DriverAids
