/*
 * Keeps the device share sheet in the application's slot and implements the headless sheet.
 */
#include "platform/device/Share.h"

#include <stdexcept>

#include "platform/Facades.h"

namespace rg {
namespace {

ShareSheet*& DeviceSlot() { return Application::Get().share; }

}  // namespace

ShareSheet* ShareSheet::Device() { return DeviceSlot(); }
void ShareSheet::SetDevice(ShareSheet* sheet) { DeviceSlot() = sheet; }

void HeadlessShareSheet::ShareText(const std::string& title, const std::string& subject, const std::string& body) {
    // Thrown before recording, so Requests lists only what was carried out.
    if (!failure_.empty()) throw std::runtime_error(failure_);
    requests_.push_back({title, subject, body});
}

}  // namespace rg
