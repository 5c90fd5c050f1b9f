#pragma once
// One frame of the windowed game: black bars around the letterboxed picture, the UI behind the
// scene, the 3D scene through its cameras, then the UI in front. Also reads the picture back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class SceneRenderer;
class UiRenderer;
class AdsOverlay;
class UiFocus;

class FrameRenderer {
public:
    FrameRenderer();
    ~FrameRenderer();

    // Needs the window's GL context to be current.
    bool Init(std::string& error);
    // `focus`: the keyboard focus of the UI that runs the scene (null: none shown). `bandShare`
    // of the picture's height at its bottom is kept for DrawOver's controls: the scene (its UI and
    // the ads SDK's banner with it) is then drawn smaller above that band.
    void Draw(Scene& scene, const UiFocus* focus, int drawableW, int drawableH, double seconds, float bandShare = 0);
    // The UI of another scene (controls of the program's own) over the whole picture of the frame
    // just drawn.
    void DrawOver(const Scene& overlay, const UiFocus* focus, double seconds);
    const PixelRect& Picture() const { return picture_; }

    struct Stats {
        int drawCalls = 0;
        int cameras = 0;
        int objects = 0;
        int uiQuads = 0;
        int glyphs = 0;
        bool inputFocused = false;
    };
    const Stats& LastStats() const { return stats_; }
    // The picture of the last frame, RGBA, top row first.
    std::vector<uint8_t> ReadPicture() const;

    SceneRenderer& Scene3D() { return *scene_; }
    UiRenderer& Ui() { return *ui_; }

private:
    std::unique_ptr<SceneRenderer> scene_;
    std::unique_ptr<UiRenderer> ui_;
    std::unique_ptr<AdsOverlay> ads_;
    PixelRect picture_;       // the whole 9:16 picture in the drawable
    PixelRect scenePicture_;  // where the scene is drawn: the picture, or above its band
    Stats stats_;
};

// Writes RGBA pixels (top row first) as a PNG file.
bool WritePng(const std::string& file, int width, int height, const std::vector<uint8_t>& rgba, std::string& error);

}  // namespace rg
