/*
 * Forwards a press to the active overlay first, then blanks the shared frame; clearing first would
 * lose the press.
 */
#include "app/AdsInput.h"

#include "platform/ads/AdsSdk.h"
#include "platform/input/Input.h"

void GiveInputToAds() {
    rg::AdsSdk& ads = rg::AdsSdk::Instance();
    if (!ads.OverlayActive()) return;
    rg::Input::Frame& in = rg::Input::Current();
    if (in.wentDown) ads.HandleClick(in.pointer.x, in.pointer.y);
    in.held = in.wentDown = in.wentUp = in.back = false;
    in.typed.clear();
    in.backspaces = 0;
}
