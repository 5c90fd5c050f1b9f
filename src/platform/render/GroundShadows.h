#pragma once
// Soft contact shadows on the ground, worked out on the CPU into a small darkness map over the
// ground plane (the checker board), which the plane's shader reads: the shadows cost the drawing
// one texture read per ground pixel, nothing blended over the picture. No GL here.
#include <cstdint>
#include <vector>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>

namespace rg {

// One shadow on the ground, in world x and z: a patch of half size `half` around `centre`, solid
// (at `strength`) over the inner `core` share of the half size and fading out to its edge.
struct ShadowShape {
    glm::vec2 centre{0};
    glm::vec2 half{0.5f};
    float core = 0.5f;
    float strength = 0.5f;
    bool round = false;
    friend bool operator==(const ShadowShape&, const ShadowShape&) = default;
};

class GroundShadows {
public:
    static constexpr int kSize = 128;  // texels along each side of the plane

    // Starts an empty map over the plane of model matrix `plane` (the plane mesh: its uv 0..1
    // spans its local x and z from -0.5 to 0.5).
    void Reset(const glm::mat4& plane);
    void Clear();
    void Disable() { present_ = false; }  // no ground this frame
    void Add(const ShadowShape& shape);
    // Right after Reset: adds shapes that seldom change from one frame to the next (the cube
    // stacks'). The map they make is kept: the same shapes on the same plane take it as it is.
    void AddSteady(const std::vector<ShadowShape>& shapes);

    bool Present() const { return present_; }
    bool Empty() const { return empty_; }
    // Darkness 0..255 by texel, rows along the plane's v, `kSize` texels a row.
    const std::vector<uint8_t>& Darkness() const;
    // The darkness the map holds at a point of the world's ground, 0..1 (tests).
    float At(float x, float z) const;

private:
    bool present_ = false, empty_ = true;
    glm::mat4 toPlane_{1.0f};  // world to the plane's local space
    glm::mat4 fromPlane_{1.0f};
    std::vector<float> light_;               // what each texel lets through, 1 - darkness
    std::vector<float> columnTerm_;          // scratch of Add
    std::vector<ShadowShape> steadyShapes_;  // what steadyLight_ holds, on steadyPlane_
    glm::mat4 steadyPlane_{0.0f};
    std::vector<float> steadyLight_;
    bool steadyEmpty_ = true;
    mutable std::vector<uint8_t> bytes_;
    mutable bool bytesFresh_ = false;
};

}  // namespace rg
