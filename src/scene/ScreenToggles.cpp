// The mute and vibration switches: two round buttons in the top-right corner, over every screen
// but the confirmation dialog. Each holds both of its icons; the HUD enables one of them.
#include "platform/core/Scene.h"
#include "scene/Screens.h"
#include "screen/DadesPantalla.h"

namespace {

rg::Image& Icon(SceneContext& ctx, const char* name, rg::GameObject& button, rg::UiRect r, const char* icon) {
    rg::Image& image = ctx.Picture(name, &button, {r.x + 18, r.y + 18, r.w - 36, r.h - 36}, rg::Color::White());
    image.shape = rg::ImageShape::Icon;
    image.icon = icon;
    ctx.Name(name, &image);
    return image;
}

rg::Button& Toggle(SceneContext& ctx, const char* name, rg::UiRect r) {
    rg::Button& b = ctx.MakeButton(name, nullptr, r, Style::Toggle);
    b.gameObject().GetComponent<rg::Image>()->shape = rg::ImageShape::Circle;
    return b;
}

}  // namespace

void BuildToggles(SceneContext& ctx) {
    DadesPantalla& dp = *ctx.dp;

    constexpr rg::UiRect muteRect{955, 1790, 95, 95};
    rg::Button& mute = Toggle(ctx, "BtnMute", muteRect);
    OnClick(mute, [&dp] { dp.ChangeMute_Click(); });
    dp.IconaMute = &Icon(ctx, "IconaMute", mute.gameObject(), muteRect, "mute");
    dp.IconaVol = &Icon(ctx, "IconaVol", mute.gameObject(), muteRect, "volume");

    constexpr rg::UiRect vibRect{840, 1790, 95, 95};
    rg::Button& vib = Toggle(ctx, "BtnVibracio", vibRect);
    OnClick(vib, [&dp] { dp.ChangeVib_Click(); });
    dp.BtnVibracio = &vib.gameObject();
    dp.IconaNoVib = &Icon(ctx, "IconaNoVib", vib.gameObject(), vibRect, "novibration");
    dp.IconaVib = &Icon(ctx, "IconaVib", vib.gameObject(), vibRect, "vibration");
}
