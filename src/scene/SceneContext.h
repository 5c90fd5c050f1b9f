#pragma once
// What the parts of the scene builder share while the scene "Game" is put together: the scene,
// the components that receive references, and small helpers that make UI elements.
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/UiComponents.h"

class ControladorJoc;
class GestionarCubs;
class BoardCursor;
class DadesPantalla;
class Bonuses;
class Anuncis;
class MenuConfirmacio;
class Literals;
class Audio;
class EventFeed;
class vantelLeaderBoard;
class SceneIndex;
namespace rg {
class Scene;
class GameObject;
}  // namespace rg

struct SceneContext {
    rg::Scene& scene;
    rg::GameObject* templates = nullptr;  // inactive holder of the templates
    rg::GameObject* canvas = nullptr;     // root of the UI
    SceneIndex* index = nullptr;
    ControladorJoc* cj = nullptr;
    GestionarCubs* gc = nullptr;
    DadesPantalla* dp = nullptr;
    Bonuses* bs = nullptr;
    Anuncis* ad = nullptr;
    MenuConfirmacio* mc = nullptr;
    Literals* li = nullptr;
    Audio* au = nullptr;
    EventFeed* feed = nullptr;
    vantelLeaderBoard* lb = nullptr;
    BoardCursor* cursor = nullptr;

    // --- UI helpers: rectangles in reference pixels, origin bottom-left ---------------------
    rg::GameObject& Rect(const std::string& name, rg::GameObject* parent, rg::UiRect r);
    rg::GameObject& Panel(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c);
    rg::Text& Label(const std::string& name, rg::GameObject* parent, rg::UiRect r, float size,
                    rg::TextAlign align = rg::TextAlign::MiddleCenter);
    rg::Image& Picture(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c);
    // A button with its caption label (a child named "<name>Text").
    rg::Button& MakeButton(const std::string& name, rg::GameObject* parent, rg::UiRect r, rg::Color c,
                           rg::Text** caption = nullptr, float textSize = 56);
    // A press of the button is told to the event feed (its sound), before the button's own action.
    static void AnswerPresses(rg::Button& b);

    // --- Index ---------------------------------------------------------------------------
    void Name(const std::string& field, rg::GameObject* o);
    void Name(const std::string& field, rg::Text* t);
    void Name(const std::string& field, rg::Image* i);
    void Name(const std::string& field, rg::InputField* f);
};

// Reference layout: the board square lies centred on the screen.
struct Layout {
    static constexpr float ScreenW = 1080, ScreenH = 1920;
    static constexpr float BoardPx = 1000;  // side of the square over the board
    static constexpr rg::UiRect BoardRect{(ScreenW - BoardPx) / 2, (ScreenH - BoardPx) / 2, BoardPx, BoardPx};
    // Where the menu's turning camera shows the demonstration board, walls included, at every turn.
    static constexpr rg::UiRect MenuBoardRect{100, 670, 880, 570};
};

void BuildGameScene(rg::Scene& scene);
void RegisterGameScene();

// Parts of the scene, each in its own file.
void BuildCameras(SceneContext& ctx);
void BuildBoard(SceneContext& ctx);
void BuildScreens(SceneContext& ctx);
void BuildFeedback(SceneContext& ctx);
