// What the 3D drawing takes from a scene (no GL needed): which renderers are drawn and how, the
// cameras' order and the light; and the game's own cameras: the board camera maps the board
// exactly onto its on-screen square, the turning menu camera keeps the whole board in view.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "GameFixture.h"
#include "platform/core/Scene.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SceneRenderer.h"
#include "screen/DadesPantalla.h"

namespace {

// Every cube gets the same emission, which the draw list test reads back. The renderer is returned
// so that a test can switch it off or give it another mesh; left alone, it counts as a cube.
rg::Renderer& AddCube(rg::Scene& scene, const char* name, rg::GameObject* parent, rg::Color color) {
    rg::GameObject& o = scene.CreateObject(name, parent);
    rg::Renderer& r = o.AddComponent<rg::Renderer>();
    r.material = rg::MakeMaterial(name, color, {0.1f, 0.2f, 0.3f, 1});
    return r;
}

float Red(const rg::DrawInstance& i) { return i.color.r; }

TEST(CollectDrawList, DrawsOnlyWhatIsVisibleAndSortsTranslucentApart) {
    rg::Scene scene;
    // Each object's red channel names it in the list.
    AddCube(scene, "shown", nullptr, {0.1f, 1, 1, 1});
    // Only the component is switched off here; its object stays active, so the renderer's own flag
    // has to be checked as well.
    AddCube(scene, "disabled", nullptr, {0.2f, 1, 1, 1}).enabled = false;
    rg::GameObject& hiddenParent = scene.CreateObject("hiddenParent");
    // The child added below is active itself, so it can be left out only if the parent's state is
    // taken into account.
    hiddenParent.SetActive(false);
    AddCube(scene, "underInactive", &hiddenParent, {0.3f, 1, 1, 1});
    rg::GameObject& squashed = scene.CreateObject("squashed");
    // One zero axis is enough to hide what hangs below. The child keeps its own scale, so the zero
    // has to be found through the parent.
    squashed.transform.localScale = {1, 0, 1};
    AddCube(scene, "underScaleZero", &squashed, {0.4f, 1, 1, 1});
    // Alpha decides the list: 0.35 goes to the translucent one, 1 to the opaque ones, and 0 to
    // neither.
    AddCube(scene, "preview", nullptr, {0.5f, 1, 1, 0.35f});
    AddCube(scene, "invisible", nullptr, {0.6f, 1, 1, 0});
    rg::Renderer& ball = AddCube(scene, "ball", nullptr, {0.7f, 1, 1, 1});
    ball.mesh = rg::Mesh::Sphere;
    // A renderer without a material must still be drawn. It is created after the ball, so it is
    // expected second among the spheres.
    rg::GameObject& bare = scene.CreateObject("noMaterial");
    bare.AddComponent<rg::Renderer>().mesh = rg::Mesh::Sphere;
    rg::Renderer& board = AddCube(scene, "board", nullptr, {0.8f, 1, 1, 1});
    board.mesh = rg::Mesh::Plane;
    board.material->texture = rg::TextureKind::Checker;
    board.material->checkerCells = 10;
    board.gameObject().transform.localScale = {10, 1, 10};

    rg::DrawList list;
    rg::CollectDrawList(scene, list);
    const auto& cubes = list.opaque[static_cast<size_t>(rg::Mesh::Cube)];
    const auto& spheres = list.opaque[static_cast<size_t>(rg::Mesh::Sphere)];
    const auto& planes = list.opaque[static_cast<size_t>(rg::Mesh::Plane)];
    // Six objects keep the cube mesh, but one is disabled, two are hidden by their parents, one is
    // translucent and one has alpha 0. Only "shown" is left.
    ASSERT_EQ(cubes.size(), 1u);
    EXPECT_FLOAT_EQ(Red(cubes[0]), 0.1f);
    // The material's emission alpha was 1, yet 0 is expected: in a draw instance that channel
    // carries the number of checker cells, with 0 for no checker.
    EXPECT_EQ(cubes[0].emission, glm::vec4(0.1f, 0.2f, 0.3f, 0));  // emission, no checker
    ASSERT_EQ(spheres.size(), 2u);
    EXPECT_FLOAT_EQ(Red(spheres[0]), 0.7f);
    EXPECT_EQ(spheres[1].color, glm::vec4(1));  // no material: plain white
    ASSERT_EQ(planes.size(), 1u);
    EXPECT_FLOAT_EQ(planes[0].emission.a, 10);  // a 10 x 10 checker
    // The first diagonal element of the model matrix is the x scale, so this shows that the
    // object's transform reaches the instance.
    EXPECT_FLOAT_EQ(planes[0].model[0][0], 10);
    ASSERT_EQ(list.translucent.size(), 1u);
    EXPECT_FLOAT_EQ(list.translucent[0].instance.color.r, 0.5f);
    EXPECT_FLOAT_EQ(list.translucent[0].instance.color.a, 0.35f);

    // Showing the parents again brings their children back.
    hiddenParent.SetActive(true);
    squashed.transform.localScale = {1, 1, 1};
    // The same list is filled again, so collecting has to clear it first; otherwise the old cube
    // would make four. The three are "shown" and the two children whose parents are visible again.
    rg::CollectDrawList(scene, list);
    EXPECT_EQ(list.opaque[static_cast<size_t>(rg::Mesh::Cube)].size(), 3u);
}

TEST(CollectDrawList, CamerasByDepthAndTheFirstActiveLight) {
    rg::Scene scene;
    auto camera = [&](const char* name, int depth) -> rg::Camera& {
        rg::Camera& c = scene.CreateObject(name).AddComponent<rg::Camera>();
        c.depth = depth;
        return c;
    };
    // The cameras are created out of depth order, so creation order alone would fail. "early" and
    // "tie" share depth 0 and must keep the order in which they were created.
    rg::Camera& late = camera("late", 2);
    rg::Camera& early = camera("early", 0);
    camera("off", 1).enabled = false;
    rg::Camera& tie = camera("tie", 0);
    // The inactive light comes first in the scene, so taking the first light without looking at
    // its object's state would pick the wrong one.
    rg::GameObject& offLight = scene.CreateObject("offLight");
    offLight.AddComponent<rg::Light>();
    offLight.SetActive(false);
    rg::GameObject& sun = scene.CreateObject("sun");
    // A turn of 90 degrees about x carries +z to -y. The list holds the opposite direction, from
    // the surface to the light, hence +1 in y below.
    sun.transform.localRotation = glm::quat(glm::radians(glm::vec3(90, 0, 0)));  // forward: straight down
    rg::Light& light = sun.AddComponent<rg::Light>();
    light.color = {1, 0.5f, 0.25f, 1};
    light.intensity = 2;

    rg::DrawList list;
    rg::CollectDrawList(scene, list);
    ASSERT_EQ(list.cameras.size(), 3u);
    EXPECT_EQ(list.cameras[0].camera, &early);
    EXPECT_EQ(list.cameras[1].camera, &tie);
    EXPECT_EQ(list.cameras[2].camera, &late);
    EXPECT_NEAR(list.lightDirection.x, 0, 1e-5f);
    EXPECT_NEAR(list.lightDirection.y, 1, 1e-5f);  // towards the light: up
    EXPECT_NEAR(list.lightDirection.z, 0, 1e-5f);
    // Intensity is already multiplied in: (1, 0.5, 0.25) times 2.
    EXPECT_EQ(list.lightColor, glm::vec3(2, 1, 0.5f));
}

// A world point through a camera, in reference pixels of the 1080 x 1920 screen.
glm::vec2 OnScreen(const rg::Camera& camera, const glm::mat4& world, glm::vec3 p, float* depth = nullptr) {
    // Read from right to left: the point goes through the view made from the camera's world
    // matrix, then through the projection for a 9:16 picture.
    const glm::vec4 clip = rg::CameraProjection(camera, 1080.0f / 1920.0f) * rg::CameraView(world) * glm::vec4(p, 1);
    // Dividing by w gives coordinates from -1 to 1 across the picture. The return below maps them
    // to pixels with the origin at the bottom left, so (0, 0) becomes (540, 960).
    const glm::vec3 ndc = glm::vec3(clip) / clip.w;
    if (depth) *depth = ndc.z;
    return {(ndc.x + 1) * 0.5f * 1080, (ndc.y + 1) * 0.5f * 1920};
}

// Adds nothing to the fixture; it gives the camera tests a suite name of their own.
class GameCameras : public GameFixture {};

TEST_F(GameCameras, BoardCameraPutsTheBoardOnItsSquareWithXRightAndZUp) {
    Start("joc");
    rg::GameObject* cameraPla = cj().dp->CameraPla;
    ASSERT_NE(cameraPla, nullptr);
    const rg::Camera& camera = *cameraPla->GetComponent<rg::Camera>();
    const glm::mat4 world = cameraPla->transform.LocalToWorld();
    // The ten-unit board covers 1000 pixels, so a unit is 100 pixels and the board's centre lies
    // at (540, 960). For the last point, x is 540 + 0.5 * 100 = 590 and y is 960 + 2.5 * 100 =
    // 1210. That inner point would also show a mirrored or swapped axis.
    const struct {
        glm::vec3 board;
        glm::vec2 screen;
    } corners[] = {
        {{-5, 0, -5}, {40, 460}},  {{5, 0, -5}, {1040, 460}},      {{-5, 0, 5}, {40, 1460}},
        {{5, 0, 5}, {1040, 1460}}, {{0.5f, 0, 2.5f}, {590, 1210}},  // the centre of cell (5, 7)
    };
    for (const auto& c : corners) {
        float depth = 0;
        const glm::vec2 s = OnScreen(camera, world, c.board, &depth);
        EXPECT_NEAR(s.x, c.screen.x, 0.01f) << c.board.x << "," << c.board.z;
        EXPECT_NEAR(s.y, c.screen.y, 0.01f) << c.board.x << "," << c.board.z;
        // Depth strictly between -1 and 1 means that the point lies between the near and far
        // planes and is not clipped.
        EXPECT_GT(depth, -1);
        EXPECT_LT(depth, 1);
    }
    // A cube on the highest level is still in front of the camera.
    float depth = 0;
    // Only the depth matters here, so the screen position is dropped. A near plane set too far
    // from the camera would cut off high cubes while the corner checks still passed.
    OnScreen(camera, world, {0, 16, 0}, &depth);
    EXPECT_GT(depth, -1);
}

// The board camera sees the board whole and square: the pixels it fills whole are its on-screen
// square (the reference 40..1040 x 460..1460 on a 540 x 960 picture: 20..520 x 230..730). Turned
// about its view, it sees the board turned: none.
TEST_F(GameCameras, TheGroundCoversItsSquareThroughTheBoardCameraAndNothingTurned) {
    const struct {
        float turn;
        rg::PixelRect covered;
    } cases[] = {{0, {20, 230, 500, 500}}, {30, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turn);
        Start("joc");
        rg::Transform& camera = cj().dp->CameraPla->transform;
        camera.localRotation = camera.localRotation * glm::angleAxis(glm::radians(c.turn), glm::vec3(0, 0, 1));
        rg::SceneRenderer renderer;
        renderer.Prepare(rg::CurrentScene(), {0, 0, 540, 960});
        const rg::PixelRect got = renderer.GroundCover();
        EXPECT_NEAR(got.x, c.covered.x, 1);
        EXPECT_NEAR(got.y, c.covered.y, 1);
        EXPECT_NEAR(got.w, c.covered.w, 2);
        EXPECT_NEAR(got.h, c.covered.h, 2);
    }
}

TEST_F(GameCameras, TurningMenuCameraKeepsTheWholeBoardInViewAllRound) {
    Start("menu");
    rg::GameObject* rig = cj().dp->GiradorCamera;
    rg::GameObject* turning = cj().dp->CameraGiratoria;
    ASSERT_NE(rig, nullptr);
    ASSERT_NE(turning, nullptr);
    const rg::Camera& camera = *turning->GetComponent<rg::Camera>();
    // Forty-eight angles in steps of 7.5 degrees, which a float holds exactly, so the sum does not
    // drift and the last pass is at 352.5.
    for (float angle = 0; angle < 360; angle += 7.5f) {
        SCOPED_TRACE(angle);
        rig->transform.localRotation = glm::quat(glm::radians(glm::vec3(0, angle, 0)));
        // Read again on each pass, after the rig has turned; a matrix kept from before the loop
        // would test the same view every time.
        const glm::mat4 world = turning->transform.LocalToWorld();
        // The limits start inside out, so the first corner sets all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        // The walls' outer corners, top and bottom.
        for (float x : {-5.5f, 5.5f})
            for (float z : {-5.5f, 5.5f})
                for (float y : {0.0f, 1.0f}) {
                    float depth = 0;
                    const glm::vec2 s = OnScreen(camera, world, {x, y, z}, &depth);
                    EXPECT_GT(depth, -1);
                    EXPECT_LT(depth, 1);
                    minX = std::min(minX, s.x);
                    maxX = std::max(maxX, s.x);
                    minY = std::min(minY, s.y);
                    maxY = std::max(maxY, s.y);
                }
        // The margins are 20 pixels at the left and right and 200 at the top and bottom of the
        // 1080 x 1920 screen.
        EXPECT_GT(minX, 20);
        EXPECT_LT(maxX, 1060);
        EXPECT_GT(minY, 200);
        EXPECT_LT(maxY, 1720);
        const glm::vec2 centre = OnScreen(camera, world, {0, 0, 0});
        // Sideways the board's centre must stay within a pixel of the middle, or the board would
        // seem to swing as the camera turns. Its height is held only loosely.
        EXPECT_NEAR(centre.x, 540, 1);
        EXPECT_NEAR(centre.y, 960, 200);
    }
}

}  // namespace
