#include "platform/render/FrameRenderer.h"

#include <algorithm>

#include "platform/render/Gl.h"
#include "platform/render/SceneRenderer.h"
#include "platform/ui/AdsOverlay.h"
#include "platform/ui/UiRenderer.h"

namespace rg {

FrameRenderer::FrameRenderer()
    : scene_(std::make_unique<SceneRenderer>()),
      ui_(std::make_unique<UiRenderer>()),
      ads_(std::make_unique<AdsOverlay>()) {}
FrameRenderer::~FrameRenderer() = default;

bool FrameRenderer::Init(std::string& error) {
    if (!scene_->Init()) {
        error = "the scene shader did not build";
        return false;
    }
    return ui_->Init(error);
}

void FrameRenderer::Draw(Scene& scene, const UiFocus* focus, int drawableW, int drawableH, double seconds,
                         float bandShare) {
    picture_ = Letterbox(drawableW, drawableH);
    scenePicture_ = PictureAboveBand(picture_, bandShare);
    const PixelRect& drawn = scenePicture_;
    if (drawn.w > 0) {
        ui_->Prepare(scene, drawn, seconds, focus);
        scene_->Prepare(scene, drawn);
        PixelRect hidden = scene_->GroundCover();
        hidden.x -= drawn.x;
        hidden.y -= drawn.y;
        ui_->HideBehind(hidden);
    }
    // One clear for the frame: a software rasteriser clears at the start of a frame for free,
    // later clears cost a pass over the pixels. With no bars beside the picture, the clear takes
    // the colour of the background the UI lays behind the scene, which then need not clear again.
    const bool wholeDrawable = drawn.x == 0 && drawn.y == 0 && drawn.w == drawableW && drawn.h == drawableH;
    const bool background = drawn.w > 0 && wholeDrawable && ui_->BehindCoversPicture();
    const Color clear = background ? ui_->BehindClearColor() : Color::Black();
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, drawableW, drawableH);
    glClearColor(clear.r, clear.g, clear.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (drawn.w <= 0) return;

    scene_->Draw([this, background] { ui_->DrawBehind(background); }, ui_->BehindCoversPicture());
    ui_->DrawFront();

    stats_.drawCalls = scene_->LastStats().drawCalls + ui_->LastStats().drawCalls;
    stats_.cameras = scene_->LastStats().cameras;
    stats_.objects = scene_->LastStats().objects;
    stats_.uiQuads = ui_->LastStats().quads;
    stats_.glyphs = ui_->LastStats().glyphs;
    stats_.inputFocused = ui_->LastStats().inputFocused;

    ads_->Draw(*ui_, drawn, seconds);  // the ads SDK's banner and video, over everything
}

void FrameRenderer::DrawOver(const Scene& overlay, const UiFocus* focus, double seconds) {
    if (picture_.w <= 0) return;
    ui_->Prepare(overlay, picture_, seconds, focus);
    ui_->DrawFront();
}

std::vector<uint8_t> FrameRenderer::ReadPicture() const {
    const PixelRect& p = picture_;
    std::vector<uint8_t> pixels(static_cast<size_t>(p.w) * static_cast<size_t>(p.h) * 4);
    if (pixels.empty()) return pixels;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // The back buffer is undefined after a buffer swap, so the picture must be read before the
    // frame is presented.
    glReadBuffer(GL_BACK);
    glReadPixels(p.x, p.y, p.w, p.h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL rows run bottom to top; images top to bottom.
    const size_t row = static_cast<size_t>(p.w) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows from the outside in: with 5 rows, 0 and 4 then 1 and 3 change places, and row 2
    // stays.
    for (int y = 0; y < p.h / 2; ++y) {
        uint8_t* a = pixels.data() + static_cast<size_t>(y) * row;
        uint8_t* b = pixels.data() + static_cast<size_t>(p.h - 1 - y) * row;
        std::copy(a, a + row, swap.data());
        std::copy(b, b + row, a);
        std::copy(swap.data(), swap.data() + row, b);
    }
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
    return pixels;
}

}  // namespace rg
