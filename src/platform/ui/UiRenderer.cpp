#include "platform/ui/UiRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/core/GameObject.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/render/Gl.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/RichText.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiFocus.h"
#include "platform/ui/UiLayout.h"
#include "platform/ui/UiSystem.h"

namespace rg {
namespace {

// --- Shaders ---------------------------------------------------------------------------------
// Two programs. The plain one draws glyphs and the simple shapes with no branches (a software
// rasteriser runs every branch for every pixel): coverage of a rounded box, optionally hollowed
// into a ring and cut at a fill edge, times the atlas (shapes sample its white block). The fancy
// one draws the vector icons and radial fills, which are few.

const char* kVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec2 aLocal;
layout(location = 3) in vec2 aHalf;
layout(location = 4) in vec4 aColor;
layout(location = 5) in vec4 aParams;
uniform vec2 uPicture;
out vec2 vUv;
out vec2 vLocal;
flat out vec2 vHalf;
out vec4 vColor;
flat out vec4 vParams;
void main() {
    vUv = aUv;
    vLocal = aLocal;
    vHalf = aHalf;
    vColor = aColor;
    vParams = aParams;
    gl_Position = vec4(aPosition / uPicture * 2.0 - 1.0, 0.0, 1.0);
}
)";

// vParams: corner radius, ring half thickness, fill edge (x from the centre), unused.
const char* kPlainFragment = R"(
in vec2 vUv;
in vec2 vLocal;
flat in vec2 vHalf;
in vec4 vColor;
flat in vec4 vParams;
uniform sampler2D uAtlas;
layout(location = 0) out vec4 fragColor;
void main() {
    float r = vParams.x;
    vec2 q = abs(vLocal) - vHalf + r;
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    d = max(d, -d - 2.0 * vParams.y);
    d = max(d, vLocal.x - vParams.z);
    float coverage = clamp(0.5 - d, 0.0, 1.0) * texture(uAtlas, vUv).r;
    fragColor = vec4(vColor.rgb, vColor.a * coverage);
}
)";

// vParams: kind (1 rect, 2 rounded, 3 circle, 4 ring, 10+ icon), corner radius, fill, method.
const char* kFancyFragment = R"(
in vec2 vUv;
in vec2 vLocal;
flat in vec2 vHalf;
in vec4 vColor;
flat in vec4 vParams;
layout(location = 0) out vec4 fragColor;
float sdBox(vec2 p, vec2 b) {
    vec2 d = abs(p) - b;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0);
}
float sdRoundBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
float sdSegment(vec2 p, vec2 a, vec2 b) {
    vec2 pa = p - a, ba = b - a;
    float h = clamp(dot(pa, ba) / dot(ba, ba), 0.0, 1.0);
    return length(pa - ba * h);
}
// Symmetric about the y axis: half width r1 at y = -he, r2 at y = +he.
float sdTrapezoid(vec2 p, float r1, float r2, float he) {
    vec2 k1 = vec2(r2, he);
    vec2 k2 = vec2(r2 - r1, 2.0 * he);
    p.x = abs(p.x);
    vec2 ca = vec2(p.x - min(p.x, (p.y < 0.0) ? r1 : r2), abs(p.y) - he);
    vec2 cb = p - k1 + k2 * clamp(dot(k1 - p, k2) / dot(k2, k2), 0.0, 1.0);
    float s = (cb.x < 0.0 && ca.y < 0.0) ? -1.0 : 1.0;
    return s * sqrt(min(dot(ca, ca), dot(cb, cb)));
}
// An arc of radius r around the +x axis spanning +-ha radians, stroke half width t, round caps.
float sdArc(vec2 p, float r, float ha, float t) {
    p.y = abs(p.y);
    if (atan(p.y, p.x) < ha) return abs(length(p) - r) - t;
    return length(p - r * vec2(cos(ha), sin(ha))) - t;
}
float sdTriangle(vec2 p, vec2 a, vec2 b, vec2 c) {
    vec2 e0 = b - a, e1 = c - b, e2 = a - c;
    vec2 v0 = p - a, v1 = p - b, v2 = p - c;
    vec2 pq0 = v0 - e0 * clamp(dot(v0, e0) / dot(e0, e0), 0.0, 1.0);
    vec2 pq1 = v1 - e1 * clamp(dot(v1, e1) / dot(e1, e1), 0.0, 1.0);
    vec2 pq2 = v2 - e2 * clamp(dot(v2, e2) / dot(e2, e2), 0.0, 1.0);
    float s = sign(e0.x * e2.y - e0.y * e2.x);
    vec2 d = min(min(vec2(dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                     vec2(dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                 vec2(dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
    return -sqrt(d.x) * sign(d.y);
}
vec2 rotate(vec2 p, float a) {
    float c = cos(a), s = sin(a);
    return vec2(c * p.x + s * p.y, -s * p.x + c * p.y);
}

float speaker(vec2 q) {
    float body = sdRoundBox(q - vec2(-0.50, 0.0), vec2(0.15, 0.19), 0.04);
    float cone = sdTrapezoid(vec2(q.y, q.x + 0.20), 0.19, 0.52, 0.17);
    return min(body, cone);
}
float phone(vec2 q) {
    float outline = abs(sdRoundBox(q, vec2(0.27, 0.52), 0.11)) - 0.055;
    float button = length(q - vec2(0.0, -0.36)) - 0.055;
    return min(outline, button);
}
// The pickups' symbols: plain filled shapes that read at a few pixels across.
float symbol(int code, vec2 q) {
    if (code == 0) {  // three dots
        float d = length(q - vec2(0.0, 0.36)) - 0.24;
        d = min(d, length(q - vec2(-0.36, -0.26)) - 0.24);
        return min(d, length(q - vec2(0.36, -0.26)) - 0.24);
    }
    if (code == 1) {  // infinity: two rings side by side
        vec2 s = vec2(abs(q.x), q.y);
        return abs(length(s - vec2(0.34, 0.0)) - 0.26) - 0.1;
    }
    if (code == 2) return abs(sdBox(q, vec2(0.5, 0.5))) - 0.12;  // walls: a square frame
    if (code == 3) {  // rain: an arrow pointing down
        float stem = sdSegment(q, vec2(0.0, 0.62), vec2(0.0, -0.05)) - 0.13;
        float head = sdTriangle(q, vec2(-0.45, -0.02), vec2(0.45, -0.02), vec2(0.0, -0.66));
        return min(stem, head);
    }
    if (code == 4) {  // corners: four squares at the corners of a square
        vec2 s = abs(q) - vec2(0.45, 0.45);
        return sdBox(s, vec2(0.19, 0.19));
    }
    if (code == 5) {  // hourglass: two triangles meeting at their tips
        vec2 s = vec2(q.x, abs(q.y));
        return sdTriangle(s, vec2(-0.48, 0.62), vec2(0.48, 0.62), vec2(0.0, 0.0)) - 0.02;
    }
    if (code == 6) {  // shield: a square top with a pointed bottom
        float top = sdRoundBox(q - vec2(0.0, 0.22), vec2(0.48, 0.38), 0.08);
        float tip = sdTriangle(q, vec2(-0.48, -0.1), vec2(0.48, -0.1), vec2(0.0, -0.7));
        return min(top, tip);
    }
    return 1e3;
}
float icon(int code, vec2 q) {
    if (code == 0) {  // volume: a speaker with two waves
        vec2 s = q + vec2(0.12, 0.0);
        float d = speaker(s);
        d = min(d, sdArc(s - vec2(0.02, 0.0), 0.34, 0.78, 0.065));
        d = min(d, sdArc(s - vec2(0.02, 0.0), 0.60, 0.78, 0.065));
        return d;
    }
    if (code == 1) {  // mute: a speaker and a cross
        vec2 s = q + vec2(0.22, 0.0);
        vec2 c = q - vec2(0.50, 0.0);
        float x = min(sdSegment(c, vec2(-0.2, -0.2), vec2(0.2, 0.2)), sdSegment(c, vec2(-0.2, 0.2), vec2(0.2, -0.2)));
        return min(speaker(s), x - 0.07);
    }
    if (code == 2 || code == 3) {  // vibration: a phone with waves at both sides; crossed when off
        float d = phone(q);
        vec2 side = vec2(abs(q.x), q.y);
        d = min(d, sdArc(side, 0.50, 0.42, 0.05));
        d = min(d, sdArc(side, 0.72, 0.36, 0.05));
        if (code == 3) d = min(d, sdSegment(q, vec2(-0.70, 0.70), vec2(0.70, -0.70)) - 0.07);
        return d;
    }
    if (code == 4) {  // camera-turn: a circular arrow
        float ring = sdArc(rotate(q, 3.93), 0.55, 2.50, 0.075);
        vec2 tip = vec2(0.58, 0.06);
        float head = sdTriangle(q, tip + vec2(-0.20, 0.02), tip + vec2(0.20, 0.02), tip + vec2(-0.02, 0.30));
        return min(ring, head);
    }
    return symbol(code - 5, q);
}

void main() {
    int kind = int(vParams.x + 0.5);
    vec2 p = vLocal;
    vec2 b = vHalf;
    float r = min(b.x, b.y);
    float d;
    if (kind == 1) d = sdBox(p, b);
    else if (kind == 2) d = sdRoundBox(p, b, min(vParams.y, r));
    else if (kind == 3) d = length(p) - r;
    else if (kind == 4) d = abs(length(p) - r * 0.86) - r * 0.14;
    else d = icon(kind - 10, p / r) * r;

    float fill = vParams.z;
    if (vParams.w > 1.5 && fill < 1.0) {
        // Radial: a sector clockwise from 12 o'clock.
        float tau = 6.28318531;
        float a = atan(p.x, p.y);
        if (a < 0.0) a += tau;
        float limit = fill * tau;
        float len = length(p);
        float ds = a <= limit ? -min(a, limit - a) * len : min(a - limit, tau - a) * len;
        if (fill <= 0.0) ds = 1e5;
        d = max(d, ds);
    }
    fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - d, 0.0, 1.0));
}
)";

enum Kind { kRect = 1, kRounded = 2, kCircle = 3, kRing = 4, kIconBase = 10 };
enum Program : uint8_t { kPlain = 0, kFancy = 1 };
constexpr float kNone = 1e5f;  // a ring thickness or fill edge that changes nothing

struct TextKey {
    std::string text;
    float fontSize, scale, w, h;
    bool bold, rich;
    TextAlign alignment;
    Color color;
    uint64_t atlasGeneration;
    float scroll;
    bool operator==(const TextKey&) const = default;
};

uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

// --- State ---------------------------------------------------------------------------------

struct UiRenderer::Impl {
    struct ProgramGl {
        GLuint id = 0;
        GLint picture = -1, atlas = -1;
    };
    ProgramGl programs[2];
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t indexCapacity = 0;  // quads the index buffer covers

    struct Layer {
        std::vector<Vertex> vertices;
        std::vector<uint8_t> programs;  // one per quad
        // An opaque rectangle over the whole picture at the bottom of the layer is a clear.
        bool clears = false;
        Color clearColor;
    };
    Layer behind, front;

    struct CachedText {
        TextKey key;
        LaidOutText layout;
        uint64_t usedFrame = 0;
    };
    std::unordered_map<const Text*, CachedText> texts;
    std::unordered_set<std::string> unknownIcons;  // warned about once each
    uint64_t frame = 0;
    PixelRect picture;

    ~Impl() {
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
        for (ProgramGl& p : programs)
            if (p.id) glDeleteProgram(p.id);
    }
};

UiRenderer::UiRenderer() = default;
UiRenderer::~UiRenderer() {
    impl_.reset();
    atlas_.reset();
}

int UiRenderer::IconCode(const std::string& name) {
    static const char* names[] = {
        "volume",          "mute",         "vibration",   "novibration",    "camera-turn",      "symbol-three-dots",
        "symbol-infinity", "symbol-walls", "symbol-rain", "symbol-corners", "symbol-hourglass", "symbol-shield"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (name == names[i]) return i;
    return -1;
}

bool UiRenderer::Init(std::string& error) {
    atlas_ = FontAtlas::Create(FontAtlas::DefaultRegularFile(), FontAtlas::DefaultBoldFile(), error);
    if (!atlas_) return false;
    impl_ = std::make_unique<Impl>();
    Impl& g = *impl_;
    const char* fragments[2] = {kPlainFragment, kFancyFragment};
    const char* names[2] = {"ui", "ui-fancy"};
    for (int i = 0; i < 2; ++i) {
        Impl::ProgramGl& p = g.programs[i];
        p.id = gl::BuildProgram(names[i], kVertex, fragments[i]);
        if (!p.id) {
            error = "the UI shaders did not build";
            return false;
        }
        p.picture = glGetUniformLocation(p.id, "uPicture");
        p.atlas = glGetUniformLocation(p.id, "uAtlas");
    }
    glGenVertexArrays(1, &g.vao);
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    auto attribute = [&](GLuint index, GLint size, GLenum type, bool normalised, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 2, GL_FLOAT, false, offsetof(Vertex, x));
    attribute(1, 2, GL_FLOAT, false, offsetof(Vertex, u));
    attribute(2, 2, GL_FLOAT, false, offsetof(Vertex, lx));
    attribute(3, 2, GL_FLOAT, false, offsetof(Vertex, hw));
    attribute(4, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, color));
    attribute(5, 4, GL_FLOAT, false, offsetof(Vertex, params));
    glBindVertexArray(0);
    return true;
}

// --- Building the batches ----------------------------------------------------------------------

namespace {

struct Emitter {
    std::vector<UiRenderer::Vertex>* vertices;
    std::vector<uint8_t>* programs;
    float whiteU, whiteV;

    // Shape in the rectangle (x, y, w, h); a one-pixel margin keeps the edge's smoothing whole.
    void Plain(float x, float y, float w, float h, Color c, float radius, float ringHalf, float fillEdge) {
        if (w <= 0 || h <= 0 || c.a <= 0) return;
        const float hw = w * 0.5f, hh = h * 0.5f, m = 1.0f;
        Quad(kPlain, x - m, y - m, x + w + m, y + h + m, whiteU, whiteV, whiteU, whiteV, -hw - m, -hh - m, hw + m,
             hh + m, hw, hh, c, {radius, ringHalf, fillEdge, 0});
    }
    void Fancy(float x, float y, float w, float h, Color c, int kind, float radius, float fill, int method) {
        if (w <= 0 || h <= 0 || c.a <= 0) return;
        const float hw = w * 0.5f, hh = h * 0.5f, m = 1.0f;
        Quad(kFancy, x - m, y - m, x + w + m, y + h + m, 0, 0, 0, 0, -hw - m, -hh - m, hw + m, hh + m, hw, hh, c,
             {static_cast<float>(kind), radius, fill, static_cast<float>(method)});
    }
    void Glyph(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c) {
        // Atlas rows run downwards: the glyph's top edge samples v0. A huge box covers it all.
        Quad(kPlain, x0, y0, x1, y1, u0, v1, u1, v0, 0, 0, 0, 0, kNone, kNone, c, {0, kNone, kNone, 0});
    }
    void Quad(Program program, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float l0,
              float m0, float l1, float m1, float hw, float hh, Color c, std::array<float, 4> p) {
        const uint8_t col[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        auto v = [&](float x, float y, float u, float vv, float lx, float ly) {
            vertices->push_back(
                {x, y, u, vv, lx, ly, hw, hh, {col[0], col[1], col[2], col[3]}, {p[0], p[1], p[2], p[3]}});
        };
        v(x0, y0, u0, v0, l0, m0);
        v(x1, y0, u1, v0, l1, m0);
        v(x1, y1, u1, v1, l1, m1);
        v(x0, y1, u0, v1, l0, m1);
        programs->push_back(program);
    }
};

// The keyboard focus: a white outline around the control with a dark one outside it, so it
// shows on light and dark screens alike.
void EmitFocusRing(Emitter& emit, const UiRect& r, float scale, float scaleY) {
    const float gap = 8 * scale, white = 9 * scale, dark = 5 * scale;
    const float x = r.x * scale - gap, y = r.y * scaleY - gap, w = r.w * scale + 2 * gap, h = r.h * scaleY + 2 * gap;
    const float radius = std::min(32 * scale, std::min(w, h) * 0.5f);
    emit.Plain(x - dark, y - dark, w + 2 * dark, h + 2 * dark, {0.05f, 0.05f, 0.08f, 0.9f}, radius + dark,
               (white + dark) * 0.5f, kNone);
    emit.Plain(x, y, w, h, Color::White(), radius, white * 0.5f, kNone);
}

bool BehindScene(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->transform.Parent())
        if (const auto* rt = p->GetComponent<RectTransform>(); rt && rt->behindScene) return true;
    return false;
}

const Button* ButtonAbove(const GameObject& o) {
    const GameObject* parent = o.transform.Parent();
    return parent ? parent->GetComponent<Button>() : nullptr;
}

}  // namespace

void UiRenderer::Prepare(const Scene& scene, const PixelRect& picture, double seconds) {
    if (!impl_) return;
    const uint64_t generation = atlas_->Generation();
    Build(scene, picture, seconds);
    // The atlas filled up while building: the earlier quads point at cleared glyphs.
    if (atlas_->Generation() != generation) Build(scene, picture, seconds);
    atlas_->Upload();
}

void UiRenderer::Build(const Scene& scene, const PixelRect& picture, double seconds) {
    Impl& g = *impl_;
    g.picture = picture;
    ++g.frame;
    for (Impl::Layer* layer : {&g.behind, &g.front}) {
        layer->vertices.clear();
        layer->programs.clear();
        layer->clears = false;
    }
    stats_ = {};
    const float scale = static_cast<float>(picture.w) / kReferenceWidth;
    const float scaleY = static_cast<float>(picture.h) / kReferenceHeight;

    std::unordered_set<const GameObject*> hiddenPlaceholders;
    const GameObject* caretTarget = nullptr;
    const UiFocus* focus = UiFocus::Current();
    const uint64_t focusedId = focus && focus->Shown() ? focus->FocusedId() : 0;
    const RectTransform* focusedRect = nullptr;

    for (GameObject* o : UiSystem::DrawOrder(scene)) {
        const RectTransform* rt = o->GetComponent<RectTransform>();
        if (!rt) continue;
        Impl::Layer& layer = BehindScene(*o) ? g.behind : g.front;
        Emitter emit{&layer.vertices, &layer.programs, atlas_->WhiteU(), atlas_->WhiteV()};
        const float x = rt->rect.x * scale, y = rt->rect.y * scaleY, w = rt->rect.w * scale, h = rt->rect.h * scaleY;

        if (const InputField* field = o->GetComponent<InputField>()) {
            if (field->placeholder && !field->text().empty()) hiddenPlaceholders.insert(field->placeholder);
            if (field->focused) {
                stats_.inputFocused = true;
                caretTarget = field->textObject;
            }
        }
        if (hiddenPlaceholders.count(o)) continue;
        // Key targets show their focus themselves (the board shows its cursor's preview).
        if (o->Id() == focusedId && !o->GetComponent<KeyTarget>()) focusedRect = rt;

        const Button* button = o->GetComponent<Button>();
        if (const Image* image = o->GetComponent<Image>(); image && image->enabled) {
            Color c = image->color;
            if (button && !button->interactable) {
                c = {c.r * 0.6f, c.g * 0.6f, c.b * 0.62f, c.a * 0.55f};
            } else if (button && button->pressed) {
                c = {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
            }
            const float fill = std::clamp(image->fillAmount, 0.0f, 1.0f);
            const bool radial = image->fillMethod == FillMethod::Radial && fill < 1.0f;
            const bool horizontal = image->fillMethod == FillMethod::Horizontal && fill < 1.0f;
            const float side = std::min(w, h);
            const bool round = image->shape == ImageShape::Circle || image->shape == ImageShape::Ring;
            // Circles and rings are inscribed in the rectangle, centred.
            const float sx = round ? x + (w - side) * 0.5f : x, sy = round ? y + (h - side) * 0.5f : y;
            const float sw = round ? side : w, sh = round ? side : h;
            if ((radial || horizontal) && fill <= 0.0f) {
                // Nothing left to show.
            } else if (image->shape == ImageShape::Icon || radial) {
                int kind = kRect;
                switch (image->shape) {
                    case ImageShape::Rect: kind = kRect; break;
                    case ImageShape::RoundedRect:
                    case ImageShape::Frame: kind = kRounded; break;
                    case ImageShape::Circle: kind = kCircle; break;
                    case ImageShape::Ring: kind = kRing; break;
                    case ImageShape::Icon: {
                        const int code = IconCode(image->icon);
                        kind = code < 0 ? -1 : kIconBase + code;
                        if (code < 0 && g.unknownIcons.insert(image->icon).second)
                            Log::Warning("no icon named '" + image->icon + "'; the image is not drawn");
                        break;
                    }
                }
                if (kind >= 0) {
                    emit.Fancy(sx, sy, sw, sh, c, kind, image->cornerRadius * scale, fill, radial ? 2 : 0);
                    ++stats_.quads;
                }
            } else {
                float radius = 0, ringHalf = kNone, edge = kNone, bw = sw;
                if (image->shape == ImageShape::RoundedRect || image->shape == ImageShape::Frame)
                    radius = std::min(image->cornerRadius * scale, side * 0.5f);
                if (image->shape == ImageShape::Frame) ringHalf = side * 0.05f;
                if (round) radius = side * 0.5f;
                if (image->shape == ImageShape::Ring) ringHalf = side * 0.5f * 0.14f;
                if (horizontal) {
                    if (image->shape == ImageShape::RoundedRect)
                        bw = sw * fill;  // a rounded bar keeps its rounded end: the shape itself is shortened
                    else edge = -sw * 0.5f + sw * fill;
                }
                if (bw != sw) radius = std::min(radius, std::min(bw, sh) * 0.5f);
                const bool wholePicture = image->shape == ImageShape::Rect && !horizontal && c.a >= 1.0f && x <= 0 &&
                                          y <= 0 && x + w >= static_cast<float>(picture.w) &&
                                          y + h >= static_cast<float>(picture.h);
                if (wholePicture && layer.vertices.empty()) {
                    layer.clears = true;
                    layer.clearColor = c;
                } else {
                    emit.Plain(sx, sy, bw, sh, c, radius, ringHalf, edge);
                    ++stats_.quads;
                }
            }
        }

        if (const Text* text = o->GetComponent<Text>(); text && text->enabled) {
            Color color = text->color;
            if (const Button* b = ButtonAbove(*o); b && !b->interactable) color.a *= 0.55f;
            TextKey key{text->text,
                        text->fontSize,
                        scale,
                        w,
                        h,
                        text->bold,
                        text->richText,
                        text->alignment,
                        color,
                        atlas_->Generation(),
                        text->scrollable ? text->scrollOffset * scaleY : 0.0f};
            Impl::CachedText& cached = g.texts[text];
            if (cached.usedFrame == 0 || !(cached.key == key)) {
                TextBox box;
                box.width = w;
                box.height = h;
                box.alignment = text->alignment;
                box.scale = scale;
                box.color = color;
                box.fontSize = text->fontSize;
                box.bold = text->bold;
                box.scroll = key.scroll;
                cached.layout = LayoutText(RunsOf(*text), box, *atlas_);
                cached.key = std::move(key);
            }
            cached.usedFrame = g.frame;
            const float ox = std::round(x), oy = std::round(y);
            for (const PlacedGlyph& pg : cached.layout.glyphs) {
                if (pg.color.a <= 0) continue;
                const AtlasGlyph& ag = atlas_->Glyph(pg.bold, pg.pixelSize, pg.codePoint);
                if (!ag.visible) continue;
                const float gx = ox + std::round(pg.x) + static_cast<float>(ag.left);
                const float top = oy + std::round(pg.baseline) + static_cast<float>(ag.top);
                emit.Glyph(gx, top - static_cast<float>(ag.height), gx + static_cast<float>(ag.width), top, ag.u0,
                           ag.v0, ag.u1, ag.v1, pg.color);
                ++stats_.glyphs;
            }
            if (o == caretTarget && std::fmod(seconds, 1.0) < 0.6) {
                const LaidOutText& l = cached.layout;
                const FontMetrics m = atlas_->Metrics(false, l.caretPixelSize);
                const float cw = std::max(2.0f, std::round(3.0f * scale));
                emit.Plain(ox + std::round(l.caretX) + 1, oy + std::round(l.caretBaseline - m.descent * 0.6f), cw,
                           std::round((m.ascent + m.descent * 0.6f) * 0.95f), text->color, 0, kNone, kNone);
                ++stats_.quads;
            }
        }
    }
    if (focusedRect) {
        Emitter emit{&g.front.vertices, &g.front.programs, atlas_->WhiteU(), atlas_->WhiteV()};
        EmitFocusRing(emit, focusedRect->rect, scale, scaleY);
        stats_.quads += 2;
    }
    // Forget the layouts of labels that were not drawn lately.
    if (g.frame % 120 == 0) std::erase_if(g.texts, [&](const auto& kv) { return kv.second.usedFrame + 120 < g.frame; });
}

// --- Drawing -----------------------------------------------------------------------------------

void UiRenderer::DrawBehind() { DrawLayer(true); }
void UiRenderer::DrawFront() { DrawLayer(false); }

void UiRenderer::DrawLayer(bool behindScene) {
    if (!impl_) return;
    Impl& g = *impl_;
    Impl::Layer& layer = behindScene ? g.behind : g.front;
    const PixelRect& p = g.picture;
    if (layer.clears) {
        glEnable(GL_SCISSOR_TEST);
        glScissor(p.x, p.y, p.w, p.h);
        glClearColor(layer.clearColor.r, layer.clearColor.g, layer.clearColor.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (layer.vertices.empty()) return;
    const size_t quads = layer.vertices.size() / 4;
    glBindVertexArray(g.vao);
    if (quads > g.indexCapacity) {
        g.indexCapacity = std::max(quads, g.indexCapacity * 2);
        std::vector<uint32_t> indices;
        indices.reserve(g.indexCapacity * 6);
        for (uint32_t q = 0; q < g.indexCapacity; ++q)
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(layer.vertices.size() * sizeof(Vertex)),
                 layer.vertices.data(), GL_STREAM_DRAW);
    glViewport(p.x, p.y, p.w, p.h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(p.x, p.y, p.w, p.h);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, atlas_->Texture());
    int bound = -1;
    // One draw call per run of quads that use the same program.
    for (size_t first = 0; first < quads;) {
        const uint8_t program = layer.programs[first];
        size_t last = first;
        while (last < quads && layer.programs[last] == program) ++last;
        if (bound != program) {
            const Impl::ProgramGl& pg = g.programs[program];
            glUseProgram(pg.id);
            glUniform2f(pg.picture, static_cast<float>(p.w), static_cast<float>(p.h));
            if (pg.atlas >= 0) glUniform1i(pg.atlas, 0);
            bound = program;
        }
        gl::DrawElements(GL_TRIANGLES, static_cast<GLsizei>((last - first) * 6), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
        first = last;
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace rg
