// The dump keys of the screens: which named buttons take clicks, which images draw (and how
// full the wheels and the bar are), the input fields' text and background colour, and how far
// each scrollable label is scrolled (reference pixels).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "app/dump/Dump.h"
#include "platform/core/GameObject.h"
#include "platform/ui/UiComponents.h"
#include "scene/SceneIndex.h"

namespace {

using nlohmann::json;

double R(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }

std::string Hex(const rg::Color& c) {
    auto byte = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", byte(c.r), byte(c.g), byte(c.b));
    return buffer;
}

void Screens(json& out) {
    json clickable = json::object();
    json images = json::object();
    json fills = json::object();
    json inputs = json::object();
    json scroll = json::object();
    if (SceneIndex* index = SceneIndex::Find()) {
        for (const auto& e : index->objects)
            if (auto* button = e.element->GetComponent<rg::Button>()) clickable[e.name] = button->interactable;
        for (const auto& e : index->images) {
            images[e.name] = e.element->enabled;
            if (e.element->fillMethod != rg::FillMethod::None) fills[e.name] = R(e.element->fillAmount);
        }
        for (const auto& e : index->inputs) {
            const auto* background = e.element->gameObject().GetComponent<rg::Image>();
            inputs[e.name] = {{"text", e.element->text()}, {"background", background ? Hex(background->color) : ""}};
        }
        for (const auto& e : index->labels)
            if (e.element->scrollable) scroll[e.name] = R(e.element->scrollOffset);
    }
    out["clickable"] = clickable;
    out["images"] = images;
    out["fills"] = fills;
    out["inputs"] = inputs;
    out["scroll"] = scroll;
}

}  // namespace

void AddScreensDump(Dump::Sections& sections) { sections.emplace_back("screenControls", Screens); }
