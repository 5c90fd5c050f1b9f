#pragma once
// What the simulated ads SDK puts on the screen, drawn over the game's UI with the UI toolkit's
// own elements: a marked placeholder where a banner is shown, and the rewarded video's
// full-screen overlay with its countdown and close control. Their words are the ones the game
// handed to the SDK (AdsSdk::PlaceholderTexts), in its language.
#include <memory>
#include <utility>
#include <vector>

#include "platform/window/Letterbox.h"

namespace rg {

class Scene;
class GameObject;
class Text;
class Image;
class RectTransform;
struct UiRect;
class UiRenderer;

class AdsOverlay {
public:
    AdsOverlay();
    ~AdsOverlay();
    AdsOverlay(const AdsOverlay&) = delete;
    AdsOverlay& operator=(const AdsOverlay&) = delete;

    // Draws what the SDK shows now (nothing when it shows nothing). Rebuilds the renderer's
    // batches: call after the game's UI is drawn.
    void Draw(UiRenderer& ui, const PixelRect& picture, double seconds);

private:
    void Layout();

    std::unique_ptr<Scene> scene_;  // the overlay's own elements, never the game's
    GameObject* banner_ = nullptr;
    std::vector<std::pair<RectTransform*, UiRect>> bannerParts_;  // rectangles in fractions of the banner
    Text* badge_ = nullptr;
    Text* bannerTitle_ = nullptr;
    Text* bannerNote_ = nullptr;
    GameObject* video_ = nullptr;
    Text* videoTitle_ = nullptr;
    Text* videoNote_ = nullptr;
    Text* countdown_ = nullptr;
    Image* progress_ = nullptr;
};

}  // namespace rg
