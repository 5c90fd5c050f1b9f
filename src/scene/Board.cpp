// The board and everything that lives on it: the board plane, the walls, the out-of-play
// trigger, the containers, the templates (ball, cube, pickup, debris) and their materials,
// the cube preview and the initial ball.
#include "field/Bola.h"
#include "field/Cub.h"
#include "field/GameobjectBonus.h"
#include "field/GestionarCubs.h"
#include "field/TrossosObjecte.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "game/Utils.h"
#include "platform/anim/Animator.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsComponents.h"
#include "platform/render/RenderComponents.h"
#include "scene/SceneContext.h"
#include "screen/DadesPantalla.h"

namespace {

rg::Renderer& AddRenderer(rg::GameObject& o, rg::Mesh mesh, rg::MaterialPtr material) {
    rg::Renderer& r = o.AddComponent<rg::Renderer>();
    r.mesh = mesh;
    r.material = std::move(material);
    return r;
}

rg::GameObject& MakeBallTemplate(SceneContext& ctx, const char* name) {
    rg::GameObject& ball = ctx.scene.CreateObject(name, ctx.templates);
    ball.tag = Tags::Bola;
    ball.transform.localPosition = {0, 0.25f, 0};
    ball.transform.localScale = Utils::Vector3Iguals(0.5f);
    rg::Rigidbody& rb = ball.AddComponent<rg::Rigidbody>();
    rb.useGravity = false;
    rb.constraints = rg::FreezePositionY | rg::FreezeRotation;
    rb.continuousCollision = true;
    ball.AddComponent<rg::SphereCollider>();
    auto materialDefault = rg::MakeMaterial("BolaDefault", rg::Color::White(), rg::Color::White());
    auto materialIrrompible = rg::MakeMaterial("BolaIrrompible", {0.55f, 0.55f, 0.6f, 1}, {0.2f, 0.2f, 0.25f, 1});
    AddRenderer(ball, rg::Mesh::Sphere, materialDefault);
    Bola& bola = ball.AddComponent<Bola>();
    bola.materialDefault = materialDefault;
    bola.materialIrrompible = materialIrrompible;
    return ball;
}

}  // namespace

void BuildBoard(SceneContext& ctx) {
    rg::Scene& scene = ctx.scene;
    ControladorJoc& cj = *ctx.cj;
    GestionarCubs& gc = *ctx.gc;

    rg::GameObject& pla = scene.CreateObject("Pla");
    pla.transform.localScale = {10, 1, 10};
    auto boardMaterial = rg::MakeMaterial("Escacs2000x2000A", {0.075f, 0.075f, 0.075f, 1});
    boardMaterial->texture = rg::TextureKind::Checker;
    AddRenderer(pla, rg::Mesh::Plane, boardMaterial);
    ctx.dp->Pla = &pla;

    rg::GameObject& parets = scene.CreateObject("Parets");
    parets.tag = Tags::Parets;
    auto wallMaterial = rg::MakeMaterial("GrocParets", {1, 1, 0, 1}, {1, 0.5f, 0, 1});
    const struct { glm::vec3 pos, size; } walls[] = {
        {{0, 0.5f, 5.25f}, {11, 1, 0.5f}},
        {{0, 0.5f, -5.25f}, {11, 1, 0.5f}},
        {{5.25f, 0.5f, 0}, {0.5f, 1, 10}},
        {{-5.25f, 0.5f, 0}, {0.5f, 1, 10}},
    };
    for (const auto& w : walls) {
        rg::GameObject& wall = scene.CreateObject("Paret", &parets);
        wall.tag = Tags::Paret;
        wall.transform.localPosition = w.pos;
        wall.transform.localScale = w.size;
        wall.AddComponent<rg::BoxCollider>();
        AddRenderer(wall, rg::Mesh::Cube, wallMaterial);
    }

    // Out of play: a trigger frame just outside the walls.
    rg::GameObject& fora = scene.CreateObject("ColliderJoc");
    const struct { glm::vec3 pos, size; } outside[] = {
        {{0, 0.5f, 7}, {16, 2, 2}},
        {{0, 0.5f, -7}, {16, 2, 2}},
        {{7, 0.5f, 0}, {2, 2, 12}},
        {{-7, 0.5f, 0}, {2, 2, 12}},
    };
    for (const auto& o : outside) {
        rg::GameObject& side = scene.CreateObject("ColliderJoc", &fora);
        side.tag = Tags::ColliderJoc;
        side.transform.localPosition = o.pos;
        side.transform.localScale = o.size;
        side.AddComponent<rg::BoxCollider>().isTrigger = true;
    }

    cj.recipientBoles = &scene.CreateObject("Boles");
    cj.recipientBonuses = &scene.CreateObject("Bonuses");
    cj.recipientTrossos = &scene.CreateObject("Trossos");
    gc.recipientCubs = &scene.CreateObject("Cubs");

    // Templates.
    cj.bola = &MakeBallTemplate(ctx, "Bola");

    rg::GameObject& cub = scene.CreateObject("Cub", ctx.templates);
    cub.tag = Tags::Cub;
    rg::Rigidbody& cubBody = cub.AddComponent<rg::Rigidbody>();
    cubBody.constraints = rg::FreezePositionX | rg::FreezePositionZ | rg::FreezeRotation;
    cub.AddComponent<rg::BoxCollider>().enabled = false;
    gc.matCub = rg::MakeMaterial("Cub", {0.93f, 0.93f, 0.95f, 1});
    gc.matCubAleatori = rg::MakeMaterial("CubAleatori", {0.45f, 0.5f, 0.58f, 1});
    gc.matCubMarges = rg::MakeMaterial("CubMarges", {1, 0, 1, 1}, {0.4f, 0, 0.4f, 1});
    AddRenderer(cub, rg::Mesh::Cube, gc.matCub);
    cub.AddComponent<Cub>();
    gc.cub = &cub;

    rg::GameObject& pickup = scene.CreateObject("GameobjectBonus", ctx.templates);
    pickup.tag = Tags::GameobjectBonus;
    pickup.transform.localPosition = {0, 0.25f, 0};
    pickup.transform.localScale = Utils::Vector3Iguals(0.5f);
    rg::Rigidbody& pickupBody = pickup.AddComponent<rg::Rigidbody>();
    pickupBody.useGravity = false;
    pickupBody.constraints = rg::FreezePositionY | rg::FreezeRotation;
    pickup.AddComponent<rg::SphereCollider>();
    AddRenderer(pickup, rg::Mesh::Sphere, nullptr);
    pickup.AddComponent<GameobjectBonus>();
    cj.gameobjectBonus = &pickup;

    // Bonus materials in Bonuses::Bonus order.
    const rg::Color bonusColours[] = {
        {0.02f, 0.02f, 0.02f, 1},  // Triplicar: black
        {0, 0.86f, 1, 1},          // CubsIlimitats: blue
        {1, 1, 0, 1},              // Barreres: yellow
        {0.56f, 1, 0.17f, 1},      // PlujaCubs: green
        {1, 0, 1, 1},              // MargesCubs: pink
        {1, 0.61f, 0.24f, 1},      // Alentir: orange
        {0.75f, 0.75f, 0.75f, 1},  // CubsIrrompibles: grey
    };
    const char* bonusNames[] = {"Triplicar", "CubsIlimitats", "Barreres", "PlujaCubs",
                                "MargesCubs", "Alentir", "CubsIrrompibles"};
    for (int i = 0; i < 7; ++i) cj.materialsBonus.push_back(rg::MakeMaterial(bonusNames[i], bonusColours[i]));

    for (auto [name, target] : {std::pair{"TrossosCub", &cj.trossosCub}, std::pair{"TrossosBola", &cj.trossosBola}}) {
        rg::GameObject& debris = scene.CreateObject(name, ctx.templates);
        TrossosObjecte& trossos = debris.AddComponent<TrossosObjecte>();
        debris.AddComponent<rg::Animator>();
        for (int i = 0; i < 4; ++i) {
            rg::GameObject& piece = scene.CreateObject("Tros" + std::to_string(i), &debris);
            AddRenderer(piece, rg::Mesh::Cube, nullptr);
            trossos.trossosObjecte.push_back(&piece);
        }
        *target = &debris;
    }

    rg::GameObject& silueta = scene.CreateObject("CubSilueta");
    silueta.transform.localPosition = {0, -10, 0};
    AddRenderer(silueta, rg::Mesh::Cube, rg::MakeMaterial("CubSilueta", {1, 1, 1, 0.35f})).enabled = false;
    gc.cubSilueta = &silueta;

    // The ball on the board when the scene starts.
    rg::Instantiate(*cj.bola, cj.recipientBoles);
}
