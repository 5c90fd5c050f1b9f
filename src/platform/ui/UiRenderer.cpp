/*
 * Turns a scene into a draw list, the list into vertices for two layers (behind the scene and in
 * front of it), and those into scissored clears and indexed draw calls. After Init, a frame runs
 * Prepare, then HideBehind if something covers part of the back layer, then DrawBehind and
 * DrawFront. Prepare fills the layers through Emit, which may place glyphs in the atlas, and
 * afterwards sends the changed atlas rows to the texture. Both layers share the GL buffers,
 * programs and texture held in Impl, and DrawLayer uploads a layer's vertices just before drawing
 * them.
 */
#include "platform/ui/UiRenderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/render/Gl.h"
#include "platform/ui/FontAtlas.h"
#include "platform/ui/UiDrawList.h"
#include "platform/ui/UiFocus.h"

namespace rg {
namespace {

// --- Shaders ---------------------------------------------------------------------------------
// Two programs. The plain one draws glyphs and the simple shapes with no branches (a software
// rasteriser runs every branch for every pixel): coverage of a rounded box, optionally hollowed
// into a ring and cut at a fill edge, times the atlas (shapes sample its white block). The fancy
// one draws the vector icons and radial fills, which are few.

const char* const kVertex = R"(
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
const char* const kPlainFragment = R"(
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
const char* const kFancyFragment = R"(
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

// These are the numbers the fancy shader compares its kind with, so the two must change together.
// Icons start at kIconBase: icon 3 travels as 13 and the shader takes the 10 off again.
enum Kind { kRect = 1, kRounded = 2, kCircle = 3, kRing = 4, kIconBase = 10 };
// The value indexes Impl::programs and is stored once per quad, so it has to follow the order in
// which Init builds the shaders.
enum Program : uint8_t { kPlain = 0, kFancy = 1 };

// Clamping comes first so that a channel outside 0..1 saturates instead of wrapping in the byte.
// 0.5 becomes 127.5 and rounds to 128.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// The layout is described to GL field by field in Init, so a change here needs the matching
// attribute call and shader input. The four vertices of a quad repeat the half size, colour and
// params; position, atlas and local coordinates tell the corners apart.
struct Vertex {
    float x, y;    // picture pixels, origin bottom-left
    float u, v;    // atlas
    // Interpolated over the quad, this gives the fragment shader its pixel's offset from the
    // centre, from which the distance to the shape's edge is computed.
    float lx, ly;  // pixels from the shape's centre
    float hw, hh;  // half size of the shape, pixels
    // Read by GL as normalised bytes, so 255 arrives in the shader as 1.0.
    uint8_t color[4];
    float params[4];  // per program, see the shaders
};

}  // namespace

// --- State ---------------------------------------------------------------------------------

struct UiRenderer::Impl {
    // A location stays -1 when the program has no such uniform: the fancy program never declares
    // uAtlas, and DrawLayer tests for that.
    struct ProgramGl {
        GLuint id = 0;
        GLint picture = -1, atlas = -1;
    };
    ProgramGl programs[2];
    // The vertex array remembers the attribute setup and the index buffer binding, but not which
    // buffer is bound to GL_ARRAY_BUFFER.
    GLuint vao = 0, vbo = 0, ibo = 0, texture = 0;
    size_t indexCapacity = 0;  // quads the index buffer covers

    // One batch, refilled by Emit. There are four vertices for every entry in programs, and their
    // order is the paint order.
    struct Layer {
        std::vector<Vertex> vertices;
        std::vector<uint8_t> programs;  // one per quad
        // An opaque rectangle over the whole picture at the bottom of the layer is a clear; plain
        // rectangles right over that clear (nothing else under them) are clears of their blend
        // with it, whole pixels: a cleared area costs a software rasteriser far less than a
        // blended one.
        bool clears = false;
        // Set by Emit when it finds such a rectangle and not reset otherwise, so it means
        // something only while clears is true.
        Color background;                  // the picture's rectangle
        std::vector<UiClearRect> painted;  // the plain rectangles over it, apart from one another
        // Emit first stores the straightforward plan, background and then the painted rectangles;
        // for the layer behind the scene HideBehind may put a cheaper one in its place.
        UiClearPlan plan;                  // how they are cleared
    };
    Layer behind, front;
    UiDrawListBuilder builder;
    UiDrawList list;
    PixelRect picture;

    // Needs the GL context to be current still. The glDelete calls ignore the name 0, so objects
    // that Init never got to are no trouble.
    ~Impl() {
        glDeleteTextures(1, &texture);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        glDeleteVertexArrays(1, &vao);
        for (ProgramGl& p : programs)
            if (p.id) glDeleteProgram(p.id);
    }
};

// Defined here and not in the header, where Impl and FontAtlas are incomplete types that
// unique_ptr could not delete.
UiRenderer::UiRenderer() = default;
// The GL objects go first and the atlas after them, the same order in which the members would be
// destroyed by themselves.
UiRenderer::~UiRenderer() {
    impl_.reset();
    atlas_.reset();
}

// Needs a current GL context. If the atlas cannot be made on a first call, impl_ stays null, and
// Prepare, HideBehind and the drawing methods return without doing anything.
bool UiRenderer::Init(std::string& error) {
    atlas_ = FontAtlas::Create(FontAtlas::DefaultRegularFile(), FontAtlas::DefaultBoldFile(), error);
    if (!atlas_) return false;
    impl_ = std::make_unique<Impl>();
    Impl& g = *impl_;
    // In the order of Program: kPlain is 0, kFancy is 1.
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
    // Bound before the buffers and attributes are set up, because the index buffer binding and the
    // attribute pointers are recorded in whichever vertex array is bound. DrawLayer then gets them
    // back with one bind.
    glBindVertexArray(g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
    // Each attribute pointer keeps the buffer that is bound here at the time of the call, so this
    // has to come before the attribute calls below.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    const auto stride = static_cast<GLsizei>(sizeof(Vertex));
    // With a buffer bound, GL takes the pointer argument as a byte offset into it, hence the cast.
    auto attribute = [&](GLuint index, GLint size, GLenum type, bool normalised, size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, stride,
                              reinterpret_cast<void*>(offset));
    };
    // The indices are the layout locations in kVertex. The two-float attributes name the first
    // field of a pair and rely on the second lying right behind it in Vertex.
    attribute(0, 2, GL_FLOAT, false, offsetof(Vertex, x));
    attribute(1, 2, GL_FLOAT, false, offsetof(Vertex, u));
    attribute(2, 2, GL_FLOAT, false, offsetof(Vertex, lx));
    attribute(3, 2, GL_FLOAT, false, offsetof(Vertex, hw));
    attribute(4, 4, GL_UNSIGNED_BYTE, true, offsetof(Vertex, color));
    attribute(5, 4, GL_FLOAT, false, offsetof(Vertex, params));
    // Unbound so that index buffers bound by other code do not end up in this vertex array.
    glBindVertexArray(0);

    // The atlas is square, one byte of coverage per texel, which the shader reads from the red
    // channel.
    const int size = atlas_->Size();
    glGenTextures(1, &g.texture);
    glBindTexture(GL_TEXTURE_2D, g.texture);
#ifdef __EMSCRIPTEN__
    // WebGL fills a texture made without pixels with zeros: the rows in use go with the first
    // frame instead of the whole, nearly empty atlas at start-up.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, nullptr);
#else
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, size, size, 0, GL_RED, GL_UNSIGNED_BYTE, atlas_->Pixels());
    int first = 0, end = 0;
    atlas_->TakeChangedRows(first, end);  // all of it is in the texture now
#endif
    // Glyphs are drawn texel for pixel at whole-pixel positions.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return true;
}

// --- The list's shapes and glyphs as vertices --------------------------------------------------

namespace {

// Appends quads to one layer's two vectors, keeping them in step: four vertices and one program
// entry at a time.
struct Emitter {
    std::vector<Vertex>* vertices;
    std::vector<uint8_t>* programs;
    // A point in the atlas's white block. Shapes use it at all four corners, so the texture factor
    // in the plain shader does not vary over them.
    float whiteU, whiteV;

    // A one-pixel margin around a shape keeps the edge's smoothing whole.
    void Shape(const UiQuad& q) {
        const UiRect& r = q.rect;
        // A rectangle 10 pixels wide has hw 5; with the margin its quad is 12 wide and the local x
        // runs from -6 to 6, while the shader still gets 5 as the half size.
        const float hw = r.w * 0.5f, hh = r.h * 0.5f, m = 1.0f;
        if (q.shape == UiQuadShape::Box) {
            // The params go in the plain shader's order. An outlineHalf of 2 keeps the band from
            // the edge to 4 pixels inside: at distance -6 the shader's -d - 4 gives 2, which is
            // outside. kUiUnbounded makes the ring and the cut drop out of the maximum.
            Quad(kPlain, r.x - m, r.y - m, r.x + r.w + m, r.y + r.h + m, whiteU, whiteV, whiteU, whiteV, -hw - m,
                 -hh - m, hw + m, hh + m, hw, hh, q.color, {q.radius, q.outlineHalf, q.cutX, 0});
            return;
        }
        // Shapes without a case of their own in the switch are drawn as square-cornered rectangles
        // by the fancy program.
        int kind = kRect;
        switch (q.shape) {
            case UiQuadShape::RadialRounded: kind = kRounded; break;
            case UiQuadShape::RadialCircle: kind = kCircle; break;
            case UiQuadShape::RadialRing: kind = kRing; break;
            case UiQuadShape::Icon: kind = kIconBase + q.icon; break;
            default: break;
        }
        // The shader cuts a sector when this is above 1.5, so a full shape skips the angle
        // arithmetic.
        const float method = q.fill < 1.0f ? 2.0f : 0.0f;
        // The atlas coordinates are zero because the fancy program does not sample the texture.
        Quad(kFancy, r.x - m, r.y - m, r.x + r.w + m, r.y + r.h + m, 0, 0, 0, 0, -hw - m, -hh - m, hw + m, hh + m, hw,
             hh, q.color, {static_cast<float>(kind), q.radius, q.fill, method});
    }
    // A glyph's bitmap texel for pixel; a scrolled label's glyphs are cut to its rectangle (the
    // texture coordinates are cut alike, so every pixel left shows the texel it showed whole).
    void Glyph(float x0, float y0, float x1, float y1, const AtlasGlyph& ag, Color c, const UiRect* clip) {
        // Atlas rows run downwards: the glyph's top edge samples v0.
        float u0 = ag.u0, u1 = ag.u1, vTop = ag.v0, vBottom = ag.v1;
        // Cutting is done on the quad itself, not with the scissor, so clipped and unclipped text
        // can share a draw call.
        if (clip) {
            const float cx0 = std::max(x0, clip->x), cx1 = std::min(x1, clip->x + clip->w);
            const float cy0 = std::max(y0, clip->y), cy1 = std::min(y1, clip->y + clip->h);
            // Nothing of the glyph lies inside the rectangle, so no quad is added.
            if (cx0 >= cx1 || cy0 >= cy1) return;
            // A glyph 10 pixels wide whose clip starts 4 pixels in gets a left coordinate 0.4 of
            // the way from u0 to u1.
            auto u = [&](float x) { return ag.u0 + (ag.u1 - ag.u0) * (x - x0) / (x1 - x0); };
            // Runs the other way round from u: y grows upwards and atlas rows downwards, so y0
            // gives v1 and y1 gives v0.
            auto v = [&](float y) { return ag.v1 + (ag.v0 - ag.v1) * (y - y0) / (y1 - y0); };
            // The lambdas hold x0 to y1 by reference, so the coordinates must be computed before
            // those are overwritten with the cut box.
            u0 = u(cx0);
            u1 = u(cx1);
            vBottom = v(cy0);
            vTop = v(cy1);
            x0 = cx0;
            x1 = cx1;
            y0 = cy0;
            y1 = cy1;
        }
        // A huge box covers the whole glyph.
        Quad(kPlain, x0, y0, x1, y1, u0, vBottom, u1, vTop, 0, 0, 0, 0, kUiUnbounded, kUiUnbounded, c,
             {0, kUiUnbounded, kUiUnbounded, 0});
    }
    // The first corner (x0, y0) goes with (u0, v0) and (l0, m0), the opposite one (x1, y1) with
    // (u1, v1) and (l1, m1).
    void Quad(Program program, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, float l0,
              float m0, float l1, float m1, float hw, float hh, Color c, std::array<float, 4> p) {
        const uint8_t col[4] = {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
        auto v = [&](float x, float y, float u, float vv, float lx, float ly) {
            vertices->push_back(
                {x, y, u, vv, lx, ly, hw, hh, {col[0], col[1], col[2], col[3]}, {p[0], p[1], p[2], p[3]}});
        };
        // Counter-clockwise from the bottom left. The index pattern 0, 1, 2, 0, 2, 3 in DrawLayer
        // depends on this order to form two triangles that fill the quad.
        v(x0, y0, u0, v0, l0, m0);
        v(x1, y0, u1, v0, l1, m0);
        v(x1, y1, u1, v1, l1, m1);
        v(x0, y1, u0, v1, l0, m1);
        programs->push_back(program);
    }
};

// A box with square corners, neither hollowed nor cut.
bool PlainRect(const UiQuad& q) {
    // The comparisons are exact, so even a tiny radius sends the box through the shader, which can
    // smooth its corners.
    return q.shape == UiQuadShape::Box && q.radius == 0 && q.outlineHalf == kUiUnbounded && q.cutX == kUiUnbounded;
}

// An opaque plain rectangle over the whole picture.
bool CoversPicture(const UiQuad& q, int w, int h) {
    // The rectangle is in picture pixels, so the picture's own corner is (0, 0) wherever the
    // picture sits in the window. A translucent one does not qualify, as a clear would lose what
    // should show through.
    return PlainRect(q) && q.color.a >= 1.0f && q.rect.x <= 0 && q.rect.y <= 0 &&
           q.rect.x + q.rect.w >= static_cast<float>(w) && q.rect.y + q.rect.h >= static_cast<float>(h);
}

// The comparisons are strict, so rectangles that merely touch do not overlap: one ending at x = 10
// and one starting there are apart.
bool Overlap(const UiRect& a, const UiRect& b) {
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// What blending `top` over an opaque `under` gives.
Color Over(const Color& top, const Color& under) {
    // White at alpha 0.25 over black gives 0.25 in each channel. The result is opaque, so a clear
    // to it can stand in for the blend.
    const float a = std::clamp(top.a, 0.0f, 1.0f);
    return {top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
}

}  // namespace

// Needs the GL context, as it may upload to the atlas texture. The picture kept here is used by
// HideBehind and by both draw calls until the next Prepare.
void UiRenderer::Prepare(const Scene& scene, const PixelRect& picture, double seconds, const UiFocus* focus) {
    if (!impl_) return;
    Impl& g = *impl_;
    g.picture = picture;
    UiDrawInput input;
    input.pictureW = picture.w;
    input.pictureH = picture.h;
    input.seconds = seconds;
    // Zero stands for no focus ring, either because there is no focus object or because it is not
    // being shown.
    input.focusedId = focus && focus->Shown() ? focus->FocusedId() : 0;
    g.builder.Build(scene, input, *atlas_, g.list);

    // Read after Build, which is handed the atlas too, so that the comparison below concerns only
    // what happens during Emit.
    const uint64_t generation = atlas_->Generation();
    // Emit empties the layers and the statistics before it starts, so a second run replaces the
    // first and works from the same draw list.
    Emit();
    // The atlas filled up while placing the glyphs: the earlier quads point at cleared glyphs.
    if (atlas_->Generation() != generation) Emit();
    // Asked for after the last Emit, so the rows include the glyphs it placed.
    int first = 0, end = 0;
    atlas_->TakeChangedRows(first, end);
    // The end row is exclusive: 10 and 14 send four rows, each the full width of the atlas. Equal
    // values mean nothing changed.
    if (end > first) {
        const int size = atlas_->Size();
        glBindTexture(GL_TEXTURE_2D, g.texture);
        // Rows are packed one byte per texel; with the default alignment of 4, GL would expect
        // padding after a row whose width is not a multiple of four.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, first, size, end - first, GL_RED, GL_UNSIGNED_BYTE,
                        atlas_->Pixels() + static_cast<size_t>(first) * static_cast<size_t>(size));
    }
}

// False before Init has made the atlas, otherwise the atlas's own answer. Vertices already made
// keep their glyphs until the next Prepare.
bool UiRenderer::TakeFallbackFonts() {
    return atlas_ && atlas_->AddFallback(FontFaces::FallbackRegularFile(), FontFaces::FallbackBoldFile());
}

// Walks both layers of the draw list in paint order and sorts their items into clears, shape quads
// and glyph quads. The draw call count is reset here as well and then grows over both layers.
void UiRenderer::Emit() {
    Impl& g = *impl_;
    stats_ = {};
    missing_.clear();
    stats_.inputFocused = g.list.inputFocused;
    const std::pair<const UiDrawLayer*, Impl::Layer*> layers[] = {{&g.list.behind, &g.behind},
                                                                  {&g.list.front, &g.front}};
    for (const auto& [from, to] : layers) {
        // Clearing a vector keeps its memory, so later frames of a similar size need no new
        // allocation.
        to->vertices.clear();
        to->programs.clear();
        to->clears = false;
        to->painted.clear();
        Emitter emit{&to->vertices, &to->programs, atlas_->WhiteU(), atlas_->WhiteV()};
        std::vector<UiRect> drawn;  // what the layer draws over its clear so far (shapes, text boxes)
        auto overDrawn = [&](const UiRect& r) {
            return std::any_of(drawn.begin(), drawn.end(), [&](const UiRect& d) { return Overlap(d, r); });
        };
        for (size_t i = 0; i < from->items.size(); ++i) {
            if (from->items[i].kind == UiDrawItem::Kind::Quad) {
                const UiQuad& q = from->QuadAt(i);
                // A clear runs before the layer's vertices are drawn, so only the very first item
                // can become one. It adds no vertices.
                if (i == 0 && CoversPicture(q, g.picture.w, g.picture.h)) {
                    to->clears = true;
                    to->background = q.color;
                    continue;
                }
                // The rectangle becomes a clear only if nothing drawn so far touches it. Otherwise
                // it would slip beneath an earlier shape, and its colour, blended with the
                // background alone, would be wrong. This also keeps the painted rectangles apart:
                // a panel lying on another panel goes through the shader.
                if (to->clears && PlainRect(q) && !overDrawn(q.rect)) {
                    // The edges are rounded, not the size, so neighbours still meet: rectangles
                    // from 0 to 10.4 and from 10.4 to 20 both get the edge 10.
                    const int x0 = static_cast<int>(std::lround(q.rect.x)),
                              y0 = static_cast<int>(std::lround(q.rect.y));
                    const int x1 = static_cast<int>(std::lround(q.rect.x + q.rect.w));
                    const int y1 = static_cast<int>(std::lround(q.rect.y + q.rect.h));
                    // A sliver can round to nothing: from 4.1 to 4.4 both edges become 4, and
                    // there is no whole pixel to clear.
                    if (x1 > x0 && y1 > y0)
                        to->painted.push_back({x0, y0, x1 - x0, y1 - y0, Over(q.color, to->background)});
                    drawn.push_back(q.rect);
                    continue;
                }
                emit.Shape(q);
                // Grown by the same one-pixel margin that Shape adds for the smoothed edge.
                drawn.push_back({q.rect.x - 1, q.rect.y - 1, q.rect.w + 2, q.rect.h + 2});
                // Counts the shapes that go through a shader; those turned into clears are not
                // included.
                ++stats_.quads;
                continue;
            }
            const UiTextRun& run = from->TextAt(i);
            const UiGlyph* glyphs = from->GlyphsOf(run);
            for (uint32_t k = 0; k < run.glyphCount; ++k) {
                const UiGlyph& pg = glyphs[k];
                // The lookup may place the glyph in the atlas, and when that is full it starts
                // over under a new generation, which Prepare checks for.
                const AtlasGlyph& ag = atlas_->Glyph(pg.bold, pg.pixelSize, pg.codePoint);
                // Noted before the visibility test, so a missing code point is reported even if
                // its glyph has nothing to draw.
                if (ag.missing) missing_.push_back(pg.codePoint);
                // Positions come from the draw list, so skipping a glyph does not shift the ones
                // after it.
                if (!ag.visible) continue;
                const float gx = pg.x + static_cast<float>(ag.left);
                // With the baseline at 100, a top of 12 and a height of 15, the glyph covers 97 to
                // 112, reaching 3 pixels below the baseline.
                const float top = pg.baseline + static_cast<float>(ag.top);
                const float bottom = top - static_cast<float>(ag.height);
                emit.Glyph(gx, bottom, gx + static_cast<float>(ag.width), top, ag, pg.color,
                           run.clipped ? &run.box : nullptr);
                // The uncut box is recorded even for clipped text. At worst a later rectangle is
                // blended where it could have been cleared.
                drawn.push_back({gx, bottom, static_cast<float>(ag.width), static_cast<float>(ag.height)});
                ++stats_.glyphs;
            }
        }
    }
    // Takes nothing as hidden. HideBehind has to be called again after each Prepare because this
    // overwrites its plan.
    for (Impl::Layer* layer : {&g.behind, &g.front}) layer->plan = {layer->background, layer->painted};
    // Sorting brings equal code points together, which unique needs to leave one of each.
    std::sort(missing_.begin(), missing_.end());
    missing_.erase(std::unique(missing_.begin(), missing_.end()), missing_.end());
}

// --- Clears behind the scene ---------------------------------------------------------------------

namespace {

int Area(const PixelRect& r) { return r.w * r.h; }

// `from` less `cut`: up to four rectangles.
void Subtract(const PixelRect& from, const PixelRect& cut, std::vector<PixelRect>& out) {
    // The overlap of the two. When it is empty, including when `cut` has no size, `from` is kept
    // whole.
    const int x0 = std::max(from.x, cut.x), x1 = std::min(from.x + from.w, cut.x + cut.w);
    const int y0 = std::max(from.y, cut.y), y1 = std::min(from.y + from.h, cut.y + cut.h);
    if (x0 >= x1 || y0 >= y1) {
        out.push_back(from);
        return;
    }
    // The strips below and above take the full width and the side pieces only the overlap's
    // height, so no pixel is covered twice. Cutting 4x4 at (3, 3) out of 10x10 leaves 30 + 30 + 12
    // + 12 = 84 pixels.
    if (y0 > from.y) out.push_back({from.x, from.y, from.w, y0 - from.y});
    if (from.y + from.h > y1) out.push_back({from.x, y1, from.w, from.y + from.h - y1});
    if (x0 > from.x) out.push_back({from.x, y0, x0 - from.x, y1 - y0});
    if (from.x + from.w > x1) out.push_back({x1, y0, from.x + from.w - x1, y1 - y0});
}

std::vector<PixelRect> SubtractAll(const std::vector<PixelRect>& rects, const PixelRect& cut) {
    std::vector<PixelRect> out;
    for (const PixelRect& r : rects) Subtract(r, cut, out);
    return out;
}

// The plan that clears the picture to `first`: then the rectangles of other colours where they
// show, and the background where it shows when `first` is not the background's colour.
int PlanStartingWith(const Color& first, const PixelRect& picture, const Color& background,
                     const std::vector<UiClearRect>& painted, const PixelRect& hidden, UiClearPlan& plan) {
    // Overwrites whatever the plan held, and returns the number of pixels cleared after the first
    // clear, which PlanClears compares.
    plan = {first, {}};
    int area = 0;
    auto add = [&](const PixelRect& piece, const Color& color) {
        plan.rects.push_back({piece.x, piece.y, piece.w, piece.h, color});
        area += Area(piece);
    };
    // What remains of the picture once the painted rectangles are taken out, that is, where the
    // background shows. Coordinates start at 0; DrawLayer adds the picture's offset.
    std::vector<PixelRect> rest{{0, 0, picture.w, picture.h}};
    for (const UiClearRect& r : painted) {
        const PixelRect rect{r.x, r.y, r.w, r.h};
        // Done before the colour test: a rectangle that already has the first colour must still be
        // left out, or the background's pieces would clear over it.
        rest = SubtractAll(rest, rect);
        // The first clear has already given it the right colour.
        if (r.color == first) continue;
        for (const PixelRect& piece : SubtractAll({rect}, hidden)) add(piece, r.color);
    }
    if (!(background == first))
        for (const PixelRect& piece : SubtractAll(rest, hidden)) add(piece, background);
    return area;
}

}  // namespace

UiClearPlan PlanClears(const PixelRect& picture, const Color& background, const std::vector<UiClearRect>& painted,
                       const PixelRect& hidden) {
    // Tries the background's colour and then each painted rectangle's. With a black 100x100
    // picture, a white 100x80 panel and nothing hidden, starting black leaves 8000 pixels to clear
    // and starting white 2000, so white wins.
    UiClearPlan best, plan;
    int bestArea = PlanStartingWith(background, picture, background, painted, hidden, best);
    for (const UiClearRect& r : painted) {
        const int area = PlanStartingWith(r.color, picture, background, painted, hidden, plan);
        // Strictly less, so on a tie the earlier candidate stays, the background first of all.
        if (area < bestArea) {
            bestArea = area;
            // The plan moved from is assigned anew at the start of the next PlanStartingWith.
            best = std::move(plan);
        }
    }
    return best;
}

// Works from the background and painted rectangles that Emit stored, so a second call replaces the
// first instead of adding to it. It can change the first clear's colour, so it belongs before
// BehindClearColor and DrawBehind.
void UiRenderer::HideBehind(const PixelRect& hidden) {
    if (!impl_) return;
    Impl::Layer& layer = impl_->behind;
    if (layer.clears) layer.plan = PlanClears(impl_->picture, layer.background, layer.painted, hidden);
}

// --- Drawing -----------------------------------------------------------------------------------

void UiRenderer::DrawBehind(bool pictureCleared) { DrawLayer(true, pictureCleared); }
// Passes false, so a front layer that starts with a covering rectangle does its own clear.
void UiRenderer::DrawFront() { DrawLayer(false, false); }
bool UiRenderer::BehindCoversPicture() const { return impl_ && impl_->behind.clears; }
// Tells something about the picture only when BehindCoversPicture is true. After HideBehind it may
// be a painted rectangle's colour and not the background's.
Color UiRenderer::BehindClearColor() const { return impl_ ? impl_->behind.plan.first : Color::Black(); }

// Runs the layer's clears first and then its quads, which is why Emit turns a rectangle into a
// clear only when nothing drawn lies under it.
void UiRenderer::DrawLayer(bool behindScene, bool pictureCleared) {
    if (!impl_) return;
    Impl& g = *impl_;
    Impl::Layer& layer = behindScene ? g.behind : g.front;
    const PixelRect& p = g.picture;
    if (layer.clears) {
        // glClear ignores the viewport; the scissor is what keeps it inside the picture and off
        // the bars around it.
        glEnable(GL_SCISSOR_TEST);
        glScissor(p.x, p.y, p.w, p.h);
        // Skipped when the caller has cleared to BehindClearColor already; the plan's rectangles
        // still follow.
        if (!pictureCleared) {
            glClearColor(layer.plan.first.r, layer.plan.first.g, layer.plan.first.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        for (const UiClearRect& r : layer.plan.rects) {
            // The plan counts from the picture's corner and the scissor from the window's, so a
            // rectangle at x 5 in a picture at x 100 is cleared from 105.
            glScissor(p.x + r.x, p.y + r.y, r.w, r.h);
            glClearColor(r.color.r, r.color.g, r.color.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
    }
    if (layer.vertices.empty()) return;
    const size_t quads = layer.vertices.size() / 4;
    glBindVertexArray(g.vao);
    // The indices are the same for any content, so the buffer is refilled only when a layer has
    // more quads than before. It at least doubles: 120 quads after a capacity of 100 make it 200.
    if (quads > g.indexCapacity) {
        g.indexCapacity = std::max(quads, g.indexCapacity * 2);
        std::vector<uint32_t> indices;
        indices.reserve(g.indexCapacity * 6);
        // Quad 2 owns vertices 8 to 11 and gets the indices 8, 9, 10, 8, 10, 11.
        for (uint32_t q = 0; q < g.indexCapacity; ++q)
            for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(q * 4 + k);
        // Lands in the renderer's own index buffer because the vertex array bound above brings
        // that binding with it.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
    }
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // Both layers use this one buffer. Specifying its storage anew lets draws already issued for
    // the other layer keep the data they were given.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(layer.vertices.size() * sizeof(Vertex)),
                 layer.vertices.data(), GL_STREAM_DRAW);
    // The shader maps picture pixels to the whole of clip space, and the viewport puts that at the
    // picture's place in the window.
    glViewport(p.x, p.y, p.w, p.h);
    glEnable(GL_SCISSOR_TEST);
    glScissor(p.x, p.y, p.w, p.h);
    // Paint order alone decides what covers what, so depth left by the scene must not reject
    // quads.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: 0.5 over 1 gives 0.5 + 1 *
    // 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.texture);
    // No program has this value, so the first run binds its own.
    int bound = -1;
    // One draw call per run of quads that use the same program.
    for (size_t first = 0; first < quads;) {
        // Runs follow the paint order and are not gathered by program, since overlapping quads
        // must blend in sequence. Plain, plain, fancy, plain makes three calls.
        const uint8_t program = layer.programs[first];
        size_t last = first;
        while (last < quads && layer.programs[last] == program) ++last;
        if (bound != program) {
            const Impl::ProgramGl& pg = g.programs[program];
            glUseProgram(pg.id);
            // Set at every bind, because the picture's size may differ from the last frame's.
            glUniform2f(pg.picture, static_cast<float>(p.w), static_cast<float>(p.h));
            if (pg.atlas >= 0) glUniform1i(pg.atlas, 0);
            bound = program;
        }
        // Six indices per quad, with the start given in bytes: a run beginning at quad 3 starts at
        // 3 * 6 * 4 = 72.
        gl::DrawElements(stats_.drawCalls, GL_TRIANGLES, static_cast<GLsizei>((last - first) * 6), GL_UNSIGNED_INT,
                         reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
        first = last;
    }
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glBindVertexArray(0);
}

}  // namespace rg
