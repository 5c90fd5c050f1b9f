#include "platform/render/GroundShadows.h"

#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace rg {
namespace {

float Smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / std::max(e1 - e0, 1e-6f), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// The shadow's darkness at a ground point, 0..1: solid over the core, then a soft fall-off whose
// square keeps the outer edge faint.
float ShadowAt(const ShadowShape& s, glm::vec2 point) {
    const glm::vec2 p = glm::abs(point - s.centre) / s.half;
    const float d =
        s.round ? std::max(glm::length(p) - s.core, 0.0f) : glm::length(glm::max(p - glm::vec2(s.core), glm::vec2(0)));
    const float a = 1 - Smoothstep(0, 1 - s.core, d);
    return s.strength * a * a;
}

}  // namespace

void GroundShadows::Reset(const glm::mat4& plane) {
    present_ = true;
    fromPlane_ = plane;
    toPlane_ = glm::inverse(plane);
    Clear();
}

void GroundShadows::Clear() {
    light_.assign(static_cast<size_t>(kSize) * kSize, 1.0f);
    empty_ = true;
    bytesFresh_ = false;
}

void GroundShadows::Add(const ShadowShape& s) {
    if (!present_ || s.strength <= 0) return;
    // The shape's box in texels, from its corners in the plane's uv.
    float u0 = 1e9f, u1 = -1e9f, v0 = 1e9f, v1 = -1e9f;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f}) {
            const glm::vec4 local = toPlane_ * glm::vec4(s.centre.x + sx * s.half.x, 0, s.centre.y + sz * s.half.y, 1);
            u0 = std::min(u0, local.x + 0.5f);
            u1 = std::max(u1, local.x + 0.5f);
            v0 = std::min(v0, local.z + 0.5f);
            v1 = std::max(v1, local.z + 0.5f);
        }
    const int i0 = std::max(0, static_cast<int>(std::floor(u0 * kSize)));
    const int i1 = std::min(kSize - 1, static_cast<int>(std::ceil(u1 * kSize)));
    const int j0 = std::max(0, static_cast<int>(std::floor(v0 * kSize)));
    const int j1 = std::min(kSize - 1, static_cast<int>(std::ceil(v1 * kSize)));
    if (i0 > i1 || j0 > j1) return;
    // A texel's centre on the ground is linear in its column and row. On a plane that is not
    // turned about y (the board), x follows the column and z the row alone: the shape's terms
    // along each axis are worked out once per column and once per row.
    const glm::vec4 origin = fromPlane_ * glm::vec4((i0 + 0.5f) / kSize - 0.5f, 0, (j0 + 0.5f) / kSize - 0.5f, 1);
    const glm::vec4 alongU = fromPlane_ * glm::vec4(1.0f / kSize, 0, 0, 0);
    const glm::vec4 alongV = fromPlane_ * glm::vec4(0, 0, 1.0f / kSize, 0);
    const bool axisAligned = alongU.z == 0 && alongV.x == 0;
    const int columns = i1 - i0 + 1;
    // Per column and row: the distance beyond the core along that axis (square shapes) or the
    // squared share of the half size (round shapes).
    columnTerm_.resize(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        const float p = std::abs(origin.x + alongU.x * static_cast<float>(i) - s.centre.x) / s.half.x;
        columnTerm_[static_cast<size_t>(i)] = s.round ? p * p : std::max(p - s.core, 0.0f);
    }
    const float fade = 1 - s.core;
    for (int j = j0; j <= j1; ++j) {
        const float dj = static_cast<float>(j - j0);
        float* row = light_.data() + static_cast<size_t>(j) * kSize;
        const float pz = std::abs(origin.z + alongV.z * dj - s.centre.y) / s.half.y;
        const float rowTerm = s.round ? pz * pz : std::max(pz - s.core, 0.0f);
        // A square shape's row beyond the fall-off holds no shadow; inside its core the shadow is
        // solid: both give what the fall-off below gives there.
        if (axisAligned && !s.round && rowTerm >= fade) continue;
        for (int i = i0; i <= i1; ++i) {
            float a;
            if (axisAligned) {
                const float c = columnTerm_[static_cast<size_t>(i - i0)];
                if (!s.round && c == 0 && rowTerm == 0) {
                    a = s.strength;
                } else {
                    const float d = s.round ? std::max(std::sqrt(c + rowTerm) - s.core, 0.0f)
                                            : std::sqrt(c * c + rowTerm * rowTerm);
                    const float t = 1 - Smoothstep(0, fade, d);
                    a = s.strength * t * t;
                }
            } else {
                const float di = static_cast<float>(i - i0);
                a = ShadowAt(s, {origin.x + alongU.x * di + alongV.x * dj, origin.z + alongU.z * di + alongV.z * dj});
            }
            if (a <= 0) continue;
            row[i] *= 1 - a;  // overlapping shadows darken as blended layers would
            empty_ = false;
        }
    }
    bytesFresh_ = false;
}

void GroundShadows::AddSteady(const std::vector<ShadowShape>& shapes) {
    if (!present_) return;
    if (shapes == steadyShapes_ && fromPlane_ == steadyPlane_ && !steadyLight_.empty()) {
        light_ = steadyLight_;
        empty_ = steadyEmpty_;
        bytesFresh_ = false;
        return;
    }
    for (const ShadowShape& shape : shapes) Add(shape);
    steadyShapes_ = shapes;
    steadyPlane_ = fromPlane_;
    steadyLight_ = light_;
    steadyEmpty_ = empty_;
}

const std::vector<uint8_t>& GroundShadows::Darkness() const {
    if (!bytesFresh_) {
        bytes_.resize(light_.size());
        for (size_t k = 0; k < light_.size(); ++k) bytes_[k] = static_cast<uint8_t>((1 - light_[k]) * 255.0f + 0.5f);
        bytesFresh_ = true;
    }
    return bytes_;
}

float GroundShadows::At(float x, float z) const {
    if (!present_) return 0;
    const glm::vec4 local = toPlane_ * glm::vec4(x, 0, z, 1);
    const int i = static_cast<int>(std::floor((local.x + 0.5f) * kSize));
    const int j = static_cast<int>(std::floor((local.z + 0.5f) * kSize));
    if (i < 0 || j < 0 || i >= kSize || j >= kSize) return 0;
    return 1 - light_[static_cast<size_t>(j) * kSize + static_cast<size_t>(i)];
}

}  // namespace rg
