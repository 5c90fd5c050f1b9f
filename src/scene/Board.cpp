// The board and everything that lives on it: the board plane, the walls, the out-of-play
// trigger, the containers, the templates (ball, cube, pickup, debris) and their materials,
// the cube preview and the initial ball.
#include "field/Bola.h"
#include "field/BonusKinds.h"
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
#include "platform/ui/UiComponents.h"
#include "scene/GameSceneAssets.h"
#include "scene/SceneContext.h"
#include "screen/DadesPantalla.h"

namespace {

constexpr float kPickupScale = 0.4f;
constexpr float kSymbolSize = 0.85f;  // of the pickup's size
constexpr float kOutlineSize = 1.35f;
// The ball's mark, of the ball's size: a white ring with a dark edge, clear of the ball, so it
// reads against the dark board, the light cubes and the ball's own colour alike.
constexpr float kBallMarkLight = 1.5f, kBallMarkDark = 1.72f;
constexpr rg::Color kBallMarkLightColour{1, 1, 1, 0.95f};
constexpr rg::Color kBallMarkDarkColour{0.02f, 0.02f, 0.04f, 0.85f};
// Every pickup's outline, of its size: a thin light ring hugging its edge.
constexpr float kPickupRingSize = 1.3f;
constexpr rg::Color kPickupRingColour{0.86f, 0.88f, 0.93f, 1};

// A ring drawn by the UI where the board camera shows `owner`, `size` times the owner's size.
void AddWorldRing(rg::Scene& scene, rg::GameObject& owner, const char* name, float size, rg::Color colour) {
    rg::GameObject& ring = scene.CreateObject(name, &owner);
    ring.AddComponent<rg::RectTransform>();
    ring.AddComponent<rg::WorldAnchor>().size = size;
    rg::Image& image = ring.AddComponent<rg::Image>();
    image.shape = rg::ImageShape::Ring;
    image.color = colour;
}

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
    AddRenderer(ball, rg::Mesh::Sphere, materialDefault).castsShadow = true;
    Bola& bola = ball.AddComponent<Bola>();
    bola.materialDefault = materialDefault;
    bola.materialIrrompible = materialIrrompible;
    // The player's ball, whatever its random colour, never passes for a pickup: its mark is a
    // ring that no pickup has (drawing only: play is unchanged).
    AddWorldRing(ctx.scene, ball, "MarcaBola", kBallMarkDark, kBallMarkDarkColour);
    AddWorldRing(ctx.scene, ball, "MarcaBolaLlum", kBallMarkLight, kBallMarkLightColour);
    return ball;
}

// Where the pieces of a debris template start, relative to the broken object's centre.
constexpr glm::vec3 kCubePieces[] = {
    {-0.25f, -0.25f, -0.25f}, {0.25f, -0.25f, -0.25f}, {-0.25f, 0.25f, -0.25f}, {0.25f, 0.25f, -0.25f},
    {-0.25f, -0.25f, 0.25f},  {0.25f, -0.25f, 0.25f},  {-0.25f, 0.25f, 0.25f},  {0.25f, 0.25f, 0.25f},
};
constexpr glm::vec3 kBallPieces[] = {
    {0.15f, 0, 0}, {-0.15f, 0, 0}, {0, 0, 0.15f}, {0, 0, -0.15f}, {0.1f, 0.12f, 0.1f}, {-0.1f, 0.12f, -0.1f},
};
constexpr float kDuradaTrencar = 0.6f;  // seconds

// The break: the pieces fly out and up, then drop, while the whole shrinks away; the clip
// ends by calling Destruir.
// `height`: how high above the board the broken object's centre is; the pieces land on the board.
template <size_t N>
rg::GameObject& MakeDebrisTemplate(SceneContext& ctx, const char* name, const glm::vec3 (&pieces)[N], rg::Mesh mesh,
                                   float height) {
    rg::GameObject& debris = ctx.scene.CreateObject(name, ctx.templates);
    TrossosObjecte& trossos = debris.AddComponent<TrossosObjecte>();
    rg::Animator& animator = debris.AddComponent<rg::Animator>();
    animator.playOnStart = false;  // TrossosObjecte starts it once the pieces are sized

    rg::AnimationClip clip;
    clip.name = "Trencar";
    clip.length = kDuradaTrencar;
    for (size_t i = 0; i < N; ++i) {
        const std::string pieceName = "Tros" + std::to_string(i);
        rg::GameObject& piece = ctx.scene.CreateObject(pieceName, &debris);
        piece.transform.localPosition = pieces[i];
        piece.transform.localScale = glm::vec3(0);  // unseen until the debris' first frame sizes it
        AddRenderer(piece, mesh, nullptr);
        trossos.trossosObjecte.push_back(&piece);

        const glm::vec3 o = pieces[i];
        const glm::vec3 top{o.x * 2.6f, o.y + 0.45f, o.z * 2.6f};
        const glm::vec3 end{o.x * 3.6f, 0.05f - height, o.z * 3.6f};
        clip.tracks.push_back(
            {pieceName,
             rg::AnimatedProperty::LocalPosition,
             {{0, glm::vec4(o, 0)}, {0.25f, glm::vec4(top, 0)}, {kDuradaTrencar, glm::vec4(end, 0)}}});
    }
    clip.tracks.push_back({"",
                           rg::AnimatedProperty::LocalScale,
                           {{0, glm::vec4(1)}, {0.3f, glm::vec4(1)}, {kDuradaTrencar, glm::vec4(0, 0, 0, 0)}}});
    clip.events.push_back({kDuradaTrencar, "Destruir"});
    animator.clips.push_back(std::move(clip));
    return debris;
}

// The symbol mode: the kind's symbol drawn over the pickup and, for the dark kind, a light
// outline around it. GameobjectBonus picks the symbol and shows the outline by kind. Both exist
// with the mode off too, inactive, so a scene holds the same objects either way.
void AddPickupSymbol(rg::Scene& scene, rg::GameObject& pickup, bool on) {
    rg::GameObject& symbol = scene.CreateObject(GameobjectBonus::kNomSimbol, &pickup);
    symbol.AddComponent<rg::RectTransform>();
    symbol.AddComponent<rg::WorldAnchor>().size = kSymbolSize;
    rg::Image& icon = symbol.AddComponent<rg::Image>();
    icon.shape = rg::ImageShape::Icon;
    icon.enabled = false;  // until the pickup's start names its kind's symbol
    symbol.SetActive(on);

    rg::GameObject& outline = scene.CreateObject(GameobjectBonus::kNomContorn, &symbol);
    outline.AddComponent<rg::RectTransform>();
    outline.AddComponent<rg::WorldAnchor>().size = kOutlineSize;
    rg::Image& ring = outline.AddComponent<rg::Image>();
    ring.shape = rg::ImageShape::Ring;
    ring.color = {0.88f, 0.9f, 0.95f, 1};
    outline.SetActive(false);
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
    const struct {
        glm::vec3 pos, size;
    } walls[] = {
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
    const struct {
        glm::vec3 pos, size;
    } outside[] = {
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
    // On from the start: the occupancy test and stacking rely on the colliders of resting cubes.
    cub.AddComponent<rg::BoxCollider>();
    gc.matCub = rg::MakeMaterial("Cub", {0.93f, 0.93f, 0.95f, 1});
    gc.matCubAleatori = rg::MakeMaterial("CubAleatori", {0.45f, 0.5f, 0.58f, 1});
    // The margin cubes share the colour of the bonus that lays them.
    gc.matCubMarges =
        rg::MakeMaterial("CubMarges", BonusKindOf(Bonuses::Bonus::MargesCubs).colour, {0.4f, 0.1f, 0.25f, 1});
    AddRenderer(cub, rg::Mesh::Cube, gc.matCub).castsShadow = true;
    cub.AddComponent<Cub>();
    gc.cub = &cub;

    rg::GameObject& pickup = scene.CreateObject("GameobjectBonus", ctx.templates);
    pickup.tag = Tags::GameobjectBonus;
    pickup.transform.localPosition = {0, 0.25f, 0};
    // Pickups are small balls: smaller than the player's (0.5), larger than the triple-ball one (0.3).
    pickup.transform.localScale = Utils::Vector3Iguals(kPickupScale);
    rg::Rigidbody& pickupBody = pickup.AddComponent<rg::Rigidbody>();
    pickupBody.useGravity = false;
    pickupBody.constraints = rg::FreezePositionY | rg::FreezeRotation;
    pickup.AddComponent<rg::SphereCollider>();
    AddRenderer(pickup, rg::Mesh::Sphere, nullptr).castsShadow = true;
    pickup.AddComponent<GameobjectBonus>();
    // In both symbol modes: the black pickup would all but vanish on the dark board without it.
    AddWorldRing(scene, pickup, "VoraBonus", kPickupRingSize, kPickupRingColour);
    cj.gameobjectBonus = &pickup;
    AddPickupSymbol(scene, pickup, GameSceneAssets::PickupSymbols());

    // Bonus materials in Bonuses::Bonus order.
    for (const BonusKind& kind : BonusKinds()) cj.materialsBonus.push_back(rg::MakeMaterial(kind.name, kind.colour));

    cj.trossosCub = &MakeDebrisTemplate(ctx, "TrossosCub", kCubePieces, rg::Mesh::Cube, 0.5f);
    cj.trossosBola = &MakeDebrisTemplate(ctx, "TrossosBola", kBallPieces, rg::Mesh::Sphere, 0.25f);

    rg::GameObject& silueta = scene.CreateObject("CubSilueta");
    silueta.transform.localPosition = {0, -10, 0};
    AddRenderer(silueta, rg::Mesh::Cube, rg::MakeMaterial("CubSilueta", {1, 1, 1, 0.35f})).enabled = false;
    gc.cubSilueta = &silueta;

    // The ball on the board when the scene starts.
    rg::Instantiate(*cj.bola, cj.recipientBoles);
}
