// What the 3D drawing works out on the CPU for the board (no GL): the faces of touching cubes
// that can never be seen, and the contact shadows on the ground with their height cues.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Scene.h"
#include "platform/render/CubeContacts.h"
#include "platform/render/GroundShadows.h"
#include "platform/render/RenderComponents.h"
#include "platform/render/SceneRenderer.h"

namespace {

rg::DrawInstance CubeAt(glm::vec3 p, float size = 1) {
    return {glm::scale(glm::translate(glm::mat4(1.0f), p), glm::vec3(size)), glm::vec4(1), glm::vec4(0)};
}

int Hidden(const rg::DrawInstance& i) { return static_cast<int>(i.hiddenFaces); }

TEST(CubeContacts, OnlyFacesPressedAgainstAnEqualCubeAreHidden) {
    using namespace rg;
    std::vector<DrawInstance> cubes = {
        CubeAt({0, 0.5f, 0}),         // 0: foot of a stack of two
        CubeAt({0, 1.5f, 0}),         // 1: on top of 0
        CubeAt({1, 0.5f, 0}),         // 2: beside 0
        CubeAt({3, 0.5f, 0}),         // 3: alone
        CubeAt({3, 1.6f, 0}),         // 4: falling onto 3, not touching yet
        CubeAt({-1, 0.5f, 0}, 0.5f),  // 5: smaller, beside 0
        CubeAt({0, 0.5f, 1.004f}),    // 6: behind 0, off by less than a hundredth
    };
    cubes.push_back(cubes[3]);
    cubes.back().model = glm::rotate(cubes.back().model, 0.3f, glm::vec3(0, 1, 0));
    cubes.back().model[3] = glm::vec4(5, 0.5f, 0, 1);  // 7: turned, alone
    const std::vector<int> above = HideTouchingFaces(cubes);
    EXPECT_EQ(Hidden(cubes[0]), kFacePosY | kFacePosX | kFacePosZ);
    EXPECT_EQ(Hidden(cubes[1]), kFaceNegY);
    EXPECT_EQ(Hidden(cubes[2]), kFaceNegX);
    EXPECT_EQ(Hidden(cubes[3]), 0);
    EXPECT_EQ(Hidden(cubes[4]), 0);
    EXPECT_EQ(Hidden(cubes[5]), 0) << "a smaller cube does not cover a face";
    EXPECT_EQ(Hidden(cubes[6]), kFaceNegZ);
    EXPECT_EQ(Hidden(cubes[7]), 0);
    EXPECT_EQ(above, (std::vector<int>{1, -1, -1, -1, -1, -1, -1, -1}));
}

TEST(GroundShadows, ShadowsFallAroundTheirShapeAndAddUp) {
    rg::GroundShadows g;
    g.Reset(glm::scale(glm::mat4(1.0f), {10, 1, 10}));  // the board: x and z from -5 to 5
    EXPECT_TRUE(g.Empty());
    rg::ShadowShape box;
    box.centre = {1, 1};
    box.half = {0.7f, 0.7f};
    box.core = 0.5f / 0.7f;
    box.strength = 0.5f;
    g.Add(box);
    EXPECT_FALSE(g.Empty());
    EXPECT_NEAR(g.At(1, 1), 0.5f, 0.02f) << "solid under the core";
    EXPECT_NEAR(g.At(1.45f, 1), 0.5f, 0.02f);
    const float edge = g.At(1.6f, 1);
    EXPECT_GT(edge, 0.01f);
    EXPECT_LT(edge, 0.45f) << "softening beyond the core";
    EXPECT_EQ(g.At(1.8f, 1), 0) << "nothing past the shape";
    EXPECT_EQ(g.At(-3, -3), 0);
    g.Add(box);
    EXPECT_NEAR(g.At(1, 1), 0.75f, 0.02f) << "two shadows darken as two blended layers";
    // A shape over the board's edge is cut there.
    box.centre = {4.9f, 0};
    g.Add(box);
    EXPECT_GT(g.At(4.95f, 0), 0.4f);
    EXPECT_EQ(g.At(5.3f, 0), 0);
    g.Clear();
    EXPECT_TRUE(g.Empty());
    EXPECT_EQ(g.At(1, 1), 0);
}

// Steady shapes kept from the last frame give the map the same shapes give added afresh, frame
// after frame, as the shapes, the plane and the shapes added after them change.
TEST(GroundShadows, SteadyShapesKeptFromFrameToFrameGiveTheMapOfTheShapesAddedAfresh) {
    auto box = [](float x, float z) {
        rg::ShadowShape s;
        s.centre = {x, z};
        s.half = {0.7f, 0.7f};
        s.core = 0.5f / 0.7f;
        s.strength = 0.6f;
        return s;
    };
    rg::ShadowShape ball = box(0, 0);
    ball.round = true;
    const glm::mat4 board = glm::scale(glm::mat4(1.0f), {10, 1, 10});
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), {1, 0, 0}) * board;
    const struct {
        const char* what;
        glm::mat4 plane;
        std::vector<rg::ShadowShape> steady;
        float ballX;
    } frames[] = {
        {"first", board, {box(1, 1), box(1, 2)}, 0},
        {"the same again", board, {box(1, 1), box(1, 2)}, 0},
        {"the ball moved", board, {box(1, 1), box(1, 2)}, 1},
        {"a stack moved", board, {box(1, 1), box(2, 2)}, 1},
        {"a stack gone", board, {box(1, 1)}, 1},
        {"the plane moved", moved, {box(1, 1)}, 1},
        {"none", moved, {}, 1},
        {"back", board, {box(1, 1), box(1, 2)}, 0},
    };
    rg::GroundShadows kept;
    for (const auto& f : frames) {
        SCOPED_TRACE(f.what);
        ball.centre.x = f.ballX;
        kept.Reset(f.plane);
        kept.AddSteady(f.steady);
        kept.Add(ball);
        rg::GroundShadows fresh;
        fresh.Reset(f.plane);
        for (const rg::ShadowShape& s : f.steady) fresh.Add(s);
        fresh.Add(ball);
        EXPECT_EQ(kept.Darkness(), fresh.Darkness());
        EXPECT_EQ(kept.Empty(), fresh.Empty());
    }
}

// The scene's shadows: one per stack, from its foot, larger and further from the light the higher
// its top; on the first checker plane only; none where no plane is the ground.
TEST(GroundShadows, AStackCastsOneShadowThatGrowsWithItsHeight) {
    auto shadowReach = [](int levels) {
        rg::Scene scene;
        rg::GameObject& board = scene.CreateObject("board");
        board.transform.localScale = {10, 1, 10};
        rg::Renderer& plane = board.AddComponent<rg::Renderer>();
        plane.mesh = rg::Mesh::Plane;
        plane.material = rg::MakeMaterial("board", {0.1f, 0.1f, 0.1f, 1});
        plane.material->texture = rg::TextureKind::Checker;
        for (int k = 0; k < levels; ++k) {
            rg::GameObject& cube = scene.CreateObject("cube");
            cube.transform.localPosition = {0.5f, 0.5f + static_cast<float>(k), 0.5f};
            cube.AddComponent<rg::Renderer>().castsShadow = true;
        }
        rg::DrawList list;
        rg::CollectDrawList(scene, list);
        EXPECT_TRUE(list.shadows.Present());
        EXPECT_EQ(list.groundPlane, 0);
        // How far the shadow reaches beyond the foot's right edge (x = 1), and how dark it is there.
        float reach = 0;
        for (float x = 1; x < 3; x += 0.01f)
            if (list.shadows.At(x, 0.4f) > 0.02f) reach = x - 1;
        return std::pair{reach, list.shadows.At(1.1f, 0.4f)};
    };
    const auto [reach1, dark1] = shadowReach(1);
    const auto [reach3, dark3] = shadowReach(3);
    EXPECT_GT(reach1, 0.05f);
    EXPECT_GT(reach3, reach1 + 0.2f) << "a 3-high stack's shadow reaches further";
    EXPECT_GT(dark3, dark1) << "and is darker beside its foot";

    rg::Scene bare;
    rg::GameObject& cube = bare.CreateObject("cube");
    cube.transform.localPosition = {0, 0.5f, 0};
    cube.AddComponent<rg::Renderer>().castsShadow = true;
    rg::DrawList list;
    rg::CollectDrawList(bare, list);
    EXPECT_FALSE(list.shadows.Present()) << "no ground to fall on";
}

}  // namespace
