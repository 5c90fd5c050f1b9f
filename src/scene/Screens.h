#pragma once
// The look shared by every screen (colours, type sizes, spacing) and the builders of the panels,
// one per file. Reference space: 1080 x 1920, origin bottom-left; the board square is
// Layout::BoardRect; the bottom Style::BannerH pixels are left to the banner.
#include <functional>
#include <string>

#include "platform/core/Color.h"
#include "platform/ui/UiComponents.h"
#include "scene/SceneContext.h"

namespace Style {

// --- Colours ------------------------------------------------------------------------------
constexpr rg::Color Dim{0, 0, 0, 0.5f};            // behind a panel; takes the touches
constexpr rg::Color Card{0.07f, 0.08f, 0.12f, 1};  // panel body
// Lighter body where rich text may be black as well as light (the instructions).
constexpr rg::Color Sheet{0.30f, 0.35f, 0.45f, 1};
constexpr rg::Color Primary{0.93f, 0.49f, 0.18f, 1};  // the main action of a screen
constexpr rg::Color Secondary{0.20f, 0.42f, 0.72f, 1};
constexpr rg::Color Reward{0.16f, 0.60f, 0.36f, 1};   // the continue after a video
constexpr rg::Color Quiet{0.28f, 0.31f, 0.38f, 1};    // leaving or closing
constexpr rg::Color Caption{0.80f, 0.86f, 0.95f, 1};  // small captions over values
constexpr rg::Color Accent{0.75f, 1, 0, 1};           // records, the lime of the score texts
constexpr rg::Color Band{0, 0, 0, 0.3f};              // HUD bands over the game background
constexpr rg::Color Toggle{0, 0, 0, 0.35f};

// --- Type sizes (reference pixels) -----------------------------------------------------------
constexpr float Title = 96;
constexpr float PanelTitle = 84;
constexpr float ButtonText = 54;
constexpr float Body = 42;
constexpr float Small = 30;

// --- Spacing ----------------------------------------------------------------------------------
constexpr float Margin = 40;
constexpr float ButtonH = 125;
constexpr float Gap = 25;
constexpr float BannerH = 150;

// A rectangle of width w centred on the screen.
inline rg::UiRect Centred(float y, float w, float h) { return {(Layout::ScreenW - w) / 2, y, w, h}; }

}  // namespace Style

void OnClick(rg::Button& b, std::function<void()> fn);
// Marks the button its screen's main action: it takes the keyboard focus when the screen opens.
rg::Button& Primary(rg::Button& b);
// A full-screen dimmed object that takes the touches, holding a card at `card`.
rg::GameObject& ModalPanel(SceneContext& ctx, const std::string& name, rg::UiRect card, rg::Color body = Style::Card);

void BuildHud(SceneContext& ctx);
void BuildMenu(SceneContext& ctx);
void BuildPause(SceneContext& ctx);
void BuildGameOver(SceneContext& ctx);
void BuildInstructions(SceneContext& ctx);
void BuildScores(SceneContext& ctx);
void BuildCredits(SceneContext& ctx);
void BuildToggles(SceneContext& ctx);
void BuildDialog(SceneContext& ctx);
