/*
 * Hands a text to the run's share service; a missing service and a failing one both end in the
 * handler below.
 */
#include "game/Share.h"

#include <exception>

#include "game/ControladorJoc.h"
#include "platform/Facades.h"
#include "platform/device/Share.h"
#include "screen/DadesPantalla.h"

void Share::ShareActivity(const std::string& title, const std::string& subject, const std::string& body) {
    try {
        rg::ShareSheet* sheet = rg::Application::Get().share;
        if (!sheet) throw std::runtime_error("no share facility");
        sheet->ShareText(title, subject, body);
    } catch (const std::exception& e) {
        // Without a scene controller or its dp the error is dropped.
        if (ControladorJoc* cj = ControladorJoc::OfScene(); cj && cj->dp) cj->dp->Debug(e.what());
    }
}
