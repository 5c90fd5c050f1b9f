/*
 * Draws the ad SDK's banner and video placeholders from a private scene built once, in the
 * constructor. Layout creates the elements and keeps pointers to those that change later; Draw
 * copies the SDK's present state into them, switches the two roots on or off and hands the scene
 * to the UI renderer. The kept pointers lead into scene_, so they hold only while its elements
 * live. The video's rectangles are fixed at construction, whereas the banner's are worked out
 * again on each draw that shows it.
 */
#include "platform/ui/AdsOverlay.h"

#include <string>

#include "platform/ads/AdsSdk.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "platform/ui/UiRenderer.h"

namespace rg {
namespace {

UiRect ToUi(const AdRect& r) { return {r.x, r.y, r.w, r.h}; }

GameObject& Element(Scene& scene, const char* name, GameObject* parent, UiRect rect) {
    GameObject& o = scene.CreateObject(name, parent);
    o.AddComponent<RectTransform>().rect = rect;
    return o;
}

Image& Box(Scene& scene, const char* name, GameObject* parent, UiRect rect, Color color, ImageShape shape,
           float radius = 0) {
    Image& image = Element(scene, name, parent, rect).AddComponent<Image>();
    image.color = color;
    image.shape = shape;
    image.cornerRadius = radius;
    return image;
}

Text& Label(Scene& scene, const char* name, GameObject* parent, UiRect rect, const std::string& text, float size,
            Color color, bool bold = false) {
    Text& label = Element(scene, name, parent, rect).AddComponent<Text>();
    label.text = text;
    label.fontSize = size;
    label.color = color;
    label.bold = bold;
    return label;
}

}  // namespace

AdsOverlay::AdsOverlay() : scene_(std::make_unique<Scene>()) { Layout(); }
AdsOverlay::~AdsOverlay() = default;

void AdsOverlay::Layout() {
    Scene& s = *scene_;
    AdsSdk& ads = AdsSdk::Instance();

    // The banner's place is the SDK's: its parts are laid out in fractions of it, in Draw.
    banner_ = &Element(s, "AdBanner", nullptr, {});
    auto part = [&](RectTransform& rt, UiRect fraction) { bannerParts_.push_back({&rt, fraction}); };
    // The box starts with an empty rectangle, which stays until a Draw that shows the banner fills
    // it in.
    auto boxPart = [&](const char* name, UiRect fraction, Color c, float radius) {
        part(*Box(s, name, banner_, {}, c, ImageShape::RoundedRect, radius).gameObject().GetComponent<RectTransform>(),
             fraction);
    };
    auto labelPart = [&](const char* name, UiRect fraction, float size, Color c, bool bold) -> Text& {
        Text& label = Label(s, name, banner_, {}, "", size, c, bold);
        part(*label.gameObject().GetComponent<RectTransform>(), fraction);
        return label;
    };
    boxPart("Frame", {0, 0, 1, 1}, Color(0.55f, 0.55f, 0.58f), 10);
    // Inset evenly in fractions (0.004 + 0.992 + 0.004 = 1 across, 0.027 + 0.946 + 0.027 = 1 up),
    // which leaves a thin rim of the frame.
    boxPart("Face", {0.004f, 0.027f, 0.992f, 0.946f}, Color(0.96f, 0.96f, 0.94f), 8);
    boxPart("Badge", {0.02f, 0.3f, 0.16f, 0.4f}, Color(0.98f, 0.75f, 0.15f), 8);
    badge_ = &labelPart("BadgeText", {0.02f, 0.3f, 0.16f, 0.4f}, 32, Color(0.15f, 0.12f, 0.05f), true);
    bannerTitle_ = &labelPart("Title", {0.19f, 0.38f, 0.79f, 0.48f}, 46, Color(0.2f, 0.2f, 0.22f), true);
    bannerNote_ = &labelPart("Note", {0.19f, 0.08f, 0.79f, 0.3f}, 24, Color(0.42f, 0.42f, 0.45f), false);

    // Read once: the video's root and backdrop keep this rectangle for the overlay's life, as the
    // close control below keeps its own.
    const AdRect screen = ads.OverlayRect();
    video_ = &Element(s, "AdVideo", nullptr, ToUi(screen));
    Box(s, "Backdrop", video_, ToUi(screen), Color(0.02f, 0.02f, 0.03f), ImageShape::Rect);
    const UiRect picture{60, 640, 960, 540};
    Box(s, "Picture", video_, picture, Color(0.16f, 0.17f, 0.22f), ImageShape::RoundedRect, 24);
    // The picture's centre is (540, 910), so the 220-unit ring starts at (430, 800). The mark uses
    // the same box to stay centred in it.
    Box(s, "PlayRing", video_, {picture.CenterX() - 110, picture.CenterY() - 110, 220, 220}, Color(1, 1, 1, 0.85f),
        ImageShape::Ring);
    Label(s, "PlayMark", video_, {picture.CenterX() - 110, picture.CenterY() - 110, 220, 220}, "\u25B6", 110,
          Color(1, 1, 1, 0.85f));
    videoTitle_ = &Label(s, "Kind", video_, {60, 1300, 960, 90}, "", 64, Color::White(), true);
    videoNote_ = &Label(s, "Note", video_, {60, 1230, 960, 60}, "", 32, Color(0.7f, 0.7f, 0.75f));
    countdown_ = &Label(s, "Countdown", video_, {60, 480, 960, 90}, "", 52, Color::White());
    Box(s, "Track", video_, {140, 430, 800, 18}, Color(1, 1, 1, 0.18f), ImageShape::RoundedRect, 9);
    // Same rectangle as the track, so a fill amount of 1 covers the track exactly.
    progress_ =
        &Box(s, "Progress", video_, {140, 430, 800, 18}, Color(0.98f, 0.75f, 0.15f), ImageShape::RoundedRect, 9);
    progress_->fillMethod = FillMethod::Horizontal;
    const UiRect close = ToUi(ads.CloseButtonRect());
    Box(s, "Close", video_, close, Color(1, 1, 1, 0.2f), ImageShape::Circle);
    Box(s, "CloseRing", video_, close, Color(1, 1, 1, 0.9f), ImageShape::Ring);
    Label(s, "CloseMark", video_, close, "\u00D7", 96, Color::White(), true);
}

void AdsOverlay::Draw(UiRenderer& ui, const PixelRect& picture, double seconds) {
    AdsSdk& ads = AdsSdk::Instance();
    const bool bannerShown = ads.BannerVisible();
    const bool videoShown = ads.OverlayActive();
    // Returning here leaves the renderer's batches untouched when there is nothing to show.
    if (!bannerShown && !videoShown) return;

    const AdPlaceholderTexts& texts = ads.PlaceholderTexts();
    // Set both ways, because an earlier draw may have left the root active while now only the
    // video shows.
    banner_->SetActive(bannerShown);
    if (bannerShown) {
        badge_->text = texts.badge;
        bannerTitle_->text = texts.bannerTitle;
        bannerNote_->text = texts.bannerNote;
        const UiRect r = ToUi(ads.BannerRect());
        banner_->GetComponent<RectTransform>()->rect = r;
        // For a banner at x 100 and 800 wide, a part with fractions 0.19 and 0.79 starts at 100 +
        // 152 = 252 and is 632 wide.
        for (const auto& [rt, f] : bannerParts_) rt->rect = {r.x + f.x * r.w, r.y + f.y * r.h, f.w * r.w, f.h * r.h};
    }

    video_->SetActive(videoShown);
    if (videoShown) {
        const double left = ads.OverlaySecondsLeft();
        const double total = ads.VideoSeconds();
        videoTitle_->text = texts.videoTitle;
        videoNote_->text = texts.videoNote;
        countdown_->text = ads.CountdownText();
        // The share already played: 12 of 30 seconds left gives 1 - 0.4 = 0.6. A total of 0 shows
        // a full bar instead of dividing by zero.
        progress_->fillAmount = total > 0 ? static_cast<float>(1.0 - left / total) : 1.0f;
    }

    // Prepare builds the batches that DrawFront draws, so it has to run after the texts,
    // rectangles and active flags above are set.
    ui.Prepare(*scene_, picture, seconds, nullptr);
    ui.DrawFront();
}

}  // namespace rg
