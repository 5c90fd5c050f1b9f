/*
 * Flattens the scene's visible UI into quads and glyph runs in picture pixels, in one layer behind
 * the 3D scene and one in front of it. Build walks the elements in draw order, takes each
 * rectangle from reference pixels through its presentation scale to the picture, and hands it to
 * AddImage and then AddText. A layer's items keep the drawing order and point by index into its
 * quads and texts, and a text run points into its glyphs. Text layouts are kept from frame to
 * frame and redone when something they depend on changes.
 */
#include "platform/ui/UiDrawList.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "platform/Facades.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"

namespace rg {

// The four lists go together: items index quads and texts, and runs index glyphs, so clearing only
// some would leave indices pointing at the wrong entries.
void UiDrawLayer::Clear() {
    items.clear();
    quads.clear();
    texts.clear();
    glyphs.clear();
}

void UiDrawList::Clear() {
    behind.Clear();
    front.Clear();
    // Build only ever sets this to true, so it has to be reset here.
    inputFocused = false;
}

// The code is the name's place in the table, so "novibration" is 3; moving an entry changes the
// picture drawn for its name. An unknown name gives -1, which AddImage reports.
int UiIconCode(const std::string& name) {
    // The order of the vector shader's icon codes.
    static const char* const names[] = {
        "volume",          "mute",         "vibration",   "novibration",    "camera-turn",      "symbol-three-dots",
        "symbol-infinity", "symbol-walls", "symbol-rain", "symbol-corners", "symbol-hourglass", "symbol-shield"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i)
        if (name == names[i]) return i;
    return -1;
}

namespace {

// The flag counts for the whole subtree, so the walk goes from the element itself up to the root.
bool BehindScene(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->transform.Parent())
        if (const auto* rt = p->GetComponent<RectTransform>(); rt && rt->behindScene) return true;
    return false;
}

// Looks at the direct parent only: a label nested deeper in a button does not fade with it.
const Button* ButtonAbove(const GameObject& o) {
    const GameObject* parent = o.transform.Parent();
    return parent ? parent->GetComponent<Button>() : nullptr;
}

// Nothing is drawn for an empty or fully transparent shape.
void AddQuad(UiDrawLayer& layer, const UiQuad& q) {
    if (q.rect.w <= 0 || q.rect.h <= 0 || q.color.a <= 0) return;
    // The item takes the index its quad is about to get, so the two pushes belong together.
    layer.items.push_back({UiDrawItem::Kind::Quad, static_cast<uint32_t>(layer.quads.size())});
    layer.quads.push_back(q);
}

// Without the last two arguments the box has neither an outline nor a cut.
UiQuad Box(UiRect r, Color c, float radius, float outlineHalf = kUiUnbounded, float cutX = kUiUnbounded) {
    UiQuad q;
    q.rect = r;
    q.color = c;
    q.radius = radius;
    q.outlineHalf = outlineHalf;
    q.cutX = cutX;
    return q;
}

// The keyboard focus: a white outline around the control with a dark one outside it, so it
// shows on light and dark screens alike; around a light control (a white field) the inner
// outline is blue, which stands off both the control and a dark screen.
constexpr Color kFocusOnLight{0.13f, 0.42f, 1.0f, 1};
// Weighs the channels by how bright they look to the eye: a grey of 0.7 is light, one of 0.5 is
// not. A colour at half alpha or less does not count, because what lies behind it shows through.
bool IsLight(const Color& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b > 0.6f && c.a > 0.5f; }

// A list with more lines than it shows: a thin bar at its right edge, its thumb as long as the
// share of the lines in view and where they are. None when everything is in view.
// `contentHeight` and `r` in picture pixels; the label's scroll offset in reference pixels.
void AddScrollBar(UiDrawLayer& layer, const Text& text, const UiRect& r, float contentHeight, float scale,
                  float scaleY) {
    // Returning here also keeps contentHeight - r.h above zero for the division below.
    if (contentHeight <= r.h + 0.5f) return;
    const float w = std::max(3.0f, std::round(8 * scale)), x = r.x + r.w + std::round(14 * scale);
    // With 400 of 1000 pixels in view the thumb is 400 * 400 / 1000 = 160 long. The minimum keeps
    // it visible in a very long list, and the outer limit keeps it within a short track.
    const float thumbH = std::min(r.h, std::max(std::round(60 * scaleY), r.h * r.h / contentHeight));
    const float scrolled = std::clamp(text.scrollOffset * scaleY, 0.0f, contentHeight - r.h);
    // The thumb travels the track's free length as the text travels its hidden length: for the
    // list above, scrolled 300 of 600, its top is 240 * 300 / 600 = 120 below the track's top.
    const float top = r.y + r.h - (r.h - thumbH) * scrolled / (contentHeight - r.h);
    AddQuad(layer, Box({x, r.y, w, r.h}, {1, 1, 1, 0.14f}, w * 0.5f));
    AddQuad(layer, Box({x, top - thumbH, w, thumbH}, {1, 1, 1, 0.7f}, w * 0.5f));
}

// Takes `r` in reference pixels, unlike AddScrollBar. The gap and strokes use the horizontal scale
// on all sides, so the ring stays even when the picture is stretched.
void AddFocusRing(UiDrawLayer& layer, const UiRect& r, float scale, float scaleY, bool onLight) {
    const float gap = 8 * scale, white = 9 * scale, dark = 5 * scale;
    const float x = r.x * scale - gap, y = r.y * scaleY - gap, w = r.w * scale + 2 * gap, h = r.h * scaleY + 2 * gap;
    const float radius = std::min(32 * scale, std::min(w, h) * 0.5f);
    // The dark box reaches past the inner one by its own stroke and is as wide as both strokes
    // together; it goes first, so that the inner outline is drawn over it.
    AddQuad(layer, Box({x - dark, y - dark, w + 2 * dark, h + 2 * dark}, {0.05f, 0.05f, 0.08f, 0.9f}, radius + dark,
                       (white + dark) * 0.5f));
    AddQuad(layer, Box({x, y, w, h}, onLight ? kFocusOnLight : Color::White(), radius, white * 0.5f));
}

// A button's image shows whether it can be pressed and whether it is held down.
Color ButtonTint(Color c, const Button* button) {
    // Tested before `pressed`, so a button disabled while held down looks disabled.
    if (button && !button->interactable) return {c.r * 0.6f, c.g * 0.6f, c.b * 0.62f, c.a * 0.55f};
    if (button && button->pressed) return {c.r * 0.72f, c.g * 0.72f, c.b * 0.72f, c.a};
    return c;
}

// The element's drawn scale and the point it scales about (reference pixels): the nearest element
// at or above it that is scaled (a pulse, an animated scale, a button held down) decides.
struct Presentation {
    float scale = 1, pivotX = 0, pivotY = 0;
};
constexpr float kPressedScale = 0.95f;
// Scales are not multiplied along the way up: the first that is not 1 wins and the ones above it
// are ignored. The label of a held button has scale 1 itself, so it takes the button's 0.95 about
// the button's centre and both shrink as one.
Presentation PresentationOf(const GameObject& o) {
    for (const GameObject* p = &o; p; p = p->transform.Parent()) {
        const RectTransform* rt = p->GetComponent<RectTransform>();
        if (!rt) continue;
        float s = rt->visualScale * p->transform.localScale.x;
        if (const Button* b = p->GetComponent<Button>(); b && b->pressed) s *= kPressedScale;
        if (s == 1.0f) continue;
        const Text* t = p->GetComponent<Text>();
        const bool left = t && (t->alignment == TextAlign::TopLeft || t->alignment == TextAlign::MiddleLeft);
        return {s, left ? rt->rect.x : rt->rect.CenterX(), rt->rect.CenterY()};
    }
    return {};
}

// Position and size shrink towards the pivot: x 50 and width 100 about pivot 100 at 0.95 become
// 52.5 and 95.
UiRect Scaled(const UiRect& r, const Presentation& p) {
    if (p.scale == 1.0f) return r;
    return {p.pivotX + (r.x - p.pivotX) * p.scale, p.pivotY + (r.y - p.pivotY) * p.scale, r.w * p.scale, r.h * p.scale};
}

// A frame is swept like a filled rounded rectangle. Icons do not get here, since AddImage gives
// them their own shape first.
UiQuadShape RadialShape(ImageShape shape) {
    switch (shape) {
        case ImageShape::RoundedRect:
        case ImageShape::Frame: return UiQuadShape::RadialRounded;
        case ImageShape::Circle: return UiQuadShape::RadialCircle;
        case ImageShape::Ring: return UiQuadShape::RadialRing;
        default: return UiQuadShape::RadialRect;
    }
}

}  // namespace

// What one Build shares with its helpers. The scales hold for the whole pass, while Build sets
// layer and textScale anew for each element before the helpers read them.
struct UiDrawListBuilder::Frame {
    const UiDrawInput& input;
    GlyphSource& glyphs;
    UiDrawList& out;
    UiDrawLayer* layer = nullptr;
    float scale = 1, scaleY = 1;
    float textScale = 1;  // the element's presentation scale, for its glyphs
    const GameObject* caretTarget = nullptr;
};

void UiDrawListBuilder::Build(const Scene& scene, const UiDrawInput& input, GlyphSource& glyphs, UiDrawList& out) {
    // Counted up before use, because LayoutOf takes a usedFrame of 0 for an entry that has no
    // layout yet.
    ++frame_;
    out.Clear();
    out.pictureW = input.pictureW;
    out.pictureH = input.pictureH;
    Frame f{input, glyphs, out};
    // The axes scale separately, since the picture need not have the reference's proportions: 540
    // x 1200 gives 0.5 and 0.625. Glyph sizes, radii and strokes follow the horizontal one.
    f.scale = static_cast<float>(input.pictureW) / kReferenceWidth;
    f.scaleY = static_cast<float>(input.pictureH) / kReferenceHeight;

    std::unordered_set<const GameObject*> hiddenPlaceholders;
    const RectTransform* focusedRect = nullptr;
    bool focusedIsLight = false;
    for (const GameObject* o : UiSystem::DrawOrder(scene)) {
        const RectTransform* rt = o->GetComponent<RectTransform>();
        if (!rt) continue;
        f.layer = BehindScene(*o) ? &out.behind : &out.front;
        // The field has to come before its placeholder and text object in draw order, as parents
        // come before children: both are noted here and looked up when the walk reaches them.
        if (const InputField* field = o->GetComponent<InputField>()) {
            if (field->placeholder && !field->text().empty()) hiddenPlaceholders.insert(field->placeholder);
            if (field->focused) {
                out.inputFocused = true;
                f.caretTarget = field->textObject;
            }
        }
        if (hiddenPlaceholders.count(o)) continue;
        // Key targets show their focus themselves (the board shows its cursor's preview).
        if (input.focusedId != 0 && o->Id() == input.focusedId && !o->GetComponent<KeyTarget>()) {
            focusedRect = rt;
            const Image* image = o->GetComponent<Image>();
            focusedIsLight = image && image->enabled && IsLight(image->color);
        }

        const Presentation shown = PresentationOf(*o);
        // The presentation scale comes first because its pivot is in reference pixels.
        const UiRect ref = Scaled(rt->rect, shown);
        const UiRect r{ref.x * f.scale, ref.y * f.scaleY, ref.w * f.scale, ref.h * f.scaleY};
        f.textScale = shown.scale;
        if (const Image* image = o->GetComponent<Image>(); image && image->enabled) AddImage(f, *o, *image, r);
        if (const Text* text = o->GetComponent<Text>(); text && text->enabled) AddText(f, *o, *text, r);
    }
    // Added after all elements and to the front layer, so no element covers it. It uses the
    // unscaled rectangle and so stays still while the control pulses.
    if (focusedRect) AddFocusRing(out.front, focusedRect->rect, f.scale, f.scaleY, focusedIsLight);
    // Forget the layouts of labels that were not drawn lately.
    if (frame_ % 120 == 0) std::erase_if(texts_, [&](const auto& kv) { return kv.second.usedFrame + 120 < frame_; });
}

void UiDrawListBuilder::AddImage(Frame& f, const GameObject& o, const Image& image, const UiRect& r) {
    const Color c = ButtonTint(image.color, o.GetComponent<Button>());
    const float fill = std::clamp(image.fillAmount, 0.0f, 1.0f);
    // A full fill is drawn as if there were no fill method, so only a partial one takes the
    // special paths.
    const bool radial = image.fillMethod == FillMethod::Radial && fill < 1.0f;
    const bool horizontal = image.fillMethod == FillMethod::Horizontal && fill < 1.0f;
    if ((radial || horizontal) && fill <= 0.0f) return;  // nothing left to show
    const float side = std::min(r.w, r.h);
    const bool round = image.shape == ImageShape::Circle || image.shape == ImageShape::Ring;
    // Circles and rings are inscribed in the rectangle, centred.
    const UiRect s = round ? UiRect{r.x + (r.w - side) * 0.5f, r.y + (r.h - side) * 0.5f, side, side} : r;

    if (image.shape == ImageShape::Icon || radial) {
        UiQuad q;
        q.rect = s;
        q.color = c;
        q.radius = image.cornerRadius * f.scale;
        q.fill = radial ? fill : 1.0f;
        if (image.shape == ImageShape::Icon) {
            q.shape = UiQuadShape::Icon;
            q.icon = UiIconCode(image.icon);
            if (q.icon < 0) {
                // The insert succeeds once per name, so a missing icon is logged once and not
                // every frame.
                if (unknownIcons_.insert(image.icon).second)
                    Log::Warning("no icon named '" + image.icon + "'; the image is not drawn");
                return;
            }
        } else {
            q.shape = RadialShape(image.shape);
        }
        AddQuad(*f.layer, q);
        return;
    }

    float radius = 0, outlineHalf = kUiUnbounded, cutX = kUiUnbounded, bw = s.w;
    if (image.shape == ImageShape::RoundedRect || image.shape == ImageShape::Frame)
        radius = std::min(image.cornerRadius * f.scale, side * 0.5f);
    // Half the stroke: a shorter side of 200 gives 10, for a stroke of 20.
    if (image.shape == ImageShape::Frame) outlineHalf = side * 0.05f;
    if (round) radius = side * 0.5f;
    if (image.shape == ImageShape::Ring) outlineHalf = side * 0.5f * 0.14f;
    // The cut is measured from the shape's centre: a width of 200 filled to 0.25 is cut at -100 +
    // 50 = -50, while a rounded bar becomes 50 wide instead.
    if (horizontal) {
        if (image.shape == ImageShape::RoundedRect)
            bw = s.w * fill;  // a rounded bar keeps its rounded end: the shape itself is shortened
        else cutX = -s.w * 0.5f + s.w * fill;
    }
    // A shortened bar may be narrower than its corners allow: at 20 wide and 60 high, a radius of
    // 30 drops to 10.
    if (bw != s.w) radius = std::min(radius, std::min(bw, s.h) * 0.5f);
    AddQuad(*f.layer, Box({s.x, s.y, bw, s.h}, c, radius, outlineHalf, cutX));
}

// Layouts are stored by the label's address and checked against a key of the values they depend
// on. Anything new that affects the layout must join the key, or a stale layout stays on screen.
// Colour belongs to it because the placed glyphs carry their colours, and Version because added
// fonts change the measurements.
const LaidOutText& UiDrawListBuilder::LayoutOf(Frame& f, const Text& text, const UiRect& r, Color color) {
    const float glyphScale = f.scale * f.textScale;
    TextKey key{text.text,
                text.fontSize,
                glyphScale,
                r.w,
                r.h,
                text.bold,
                text.richText,
                text.alignment,
                color,
                text.scrollable ? text.scrollOffset * f.scaleY : 0.0f,
                text.smallestRunShare,
                f.glyphs.Version()};
    CachedText& cached = texts_[&text];
    if (cached.usedFrame == 0 || !(cached.key == key)) {
        TextBox box;
        box.width = r.w;
        box.height = r.h;
        box.alignment = text.alignment;
        box.scale = glyphScale;
        box.color = color;
        box.fontSize = text.fontSize;
        box.smallestSize = text.fontSize * text.smallestRunShare;
        box.bold = text.bold;
        box.scroll = key.scroll;
        cached.layout = LayoutText(RunsOf(text), box, f.glyphs);
        cached.key = std::move(key);
    }
    cached.usedFrame = frame_;
    return cached.layout;
}

void UiDrawListBuilder::AddText(Frame& f, const GameObject& o, const Text& text, const UiRect& r) {
    Color color = text.color;
    // Faded before LayoutOf, so that the colour reaches the glyphs and the key; the factor matches
    // the alpha of a disabled button's image.
    if (const Button* b = ButtonAbove(o); b && !b->interactable) color.a *= 0.55f;
    const LaidOutText& laid = LayoutOf(f, text, r, color);
    UiDrawLayer& layer = *f.layer;
    // Glyphs sit on whole pixels from the rectangle's rounded corner.
    const float ox = std::round(r.x), oy = std::round(r.y);
    UiTextRun run;
    run.text = &text;
    run.box = r;
    run.clipped = text.scrollable;
    run.firstGlyph = static_cast<uint32_t>(layer.glyphs.size());
    const float halo = std::max(1.0f, std::round(2 * f.scale));
    for (const PlacedGlyph& g : laid.glyphs) {
        if (g.color.a <= 0) continue;
        // A near-black glyph on a dark panel: four light copies a little around it first.
        if (text.darkHalo.a > 0 && g.color.r * 0.3f + g.color.g * 0.59f + g.color.b * 0.11f < 0.2f)
            for (const auto& [dx, dy] : {std::pair{-halo, 0.0f}, {halo, 0.0f}, {0.0f, -halo}, {0.0f, halo}})
                layer.glyphs.push_back({g.codePoint, g.bold, g.pixelSize, ox + std::round(g.x) + dx,
                                        oy + std::round(g.baseline) + dy, text.darkHalo});
        layer.glyphs.push_back(
            {g.codePoint, g.bold, g.pixelSize, ox + std::round(g.x), oy + std::round(g.baseline), g.color});
    }
    // Counted from the layer and not from the layout, since transparent glyphs are skipped and a
    // halo adds four copies: three near-black glyphs with a halo make 15.
    run.glyphCount = static_cast<uint32_t>(layer.glyphs.size()) - run.firstGlyph;
    if (run.glyphCount > 0) {
        layer.items.push_back({UiDrawItem::Kind::Text, static_cast<uint32_t>(layer.texts.size())});
        layer.texts.push_back(run);
    }
    // The bar and the caret follow even when the run is empty, so an empty focused field still
    // shows its caret.
    if (text.scrollable) AddScrollBar(layer, text, r, laid.contentHeight, f.scale, f.scaleY);
    // The caret blinks: it shows for the first 0.6 of every second.
    if (&o == f.caretTarget && std::fmod(f.input.seconds, 1.0) < 0.6) {
        const FontMetrics m = f.glyphs.Metrics(false, laid.caretPixelSize);
        const float cw = std::max(2.0f, std::round(3.0f * f.scale));
        // It starts a little below the baseline: with ascent 30 and descent 10 it reaches 6 pixels
        // down and is 36 * 0.95, rounded to 34, pixels tall.
        AddQuad(layer, Box({ox + std::round(laid.caretX) + 1, oy + std::round(laid.caretBaseline - m.descent * 0.6f),
                            cw, std::round((m.ascent + m.descent * 0.6f) * 0.95f)},
                           text.color, 0));
    }
}

}  // namespace rg
