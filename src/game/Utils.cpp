/*
 * Gives components helpers that keep nothing between calls: finding scene objects, drawing chances
 * and colours, mapping the pointer and converting scores. A time becomes a 32-bit count of
 * milliseconds and comes back as ticks, so anything finer than a millisecond is lost on the way.
 */
#include "game/Utils.h"

#include <cmath>
#include <cstdio>

#include "game/Const.h"
#include "game/ControladorJoc.h"
#include "game/Tags.h"
#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/Scene.h"
#include "platform/ui/UiComponents.h"
#include "screen/Audio.h"

// The log entry comes before the assertion, so the message is already out when the check fails.
ControladorJoc* Utils::InstanciarCJ() {
    ControladorJoc* cj = ControladorJoc::OfScene();
    if (!cj) rg::Log::Error("No s'ha pogut trobar l'script ControladorJoc de ControladorJoc");
    RG_ASSERT(cj, "the scene has no game controller");
    return cj;
}

// A missing Audio is only logged and comes back as null, so callers must test the result.
Audio* Utils::InstanciarAudio() {
    Audio* au = rg::FindComponentWithTag<Audio>(Tags::AudioSource);
    if (!au) rg::Log::Error("No s'ha pogut trobar l'script Audio de AudioSource");
    return au;
}

void Utils::CarregarEscena() {
    if (rg::Scene* scene = rg::Scene::Current()) scene->LoadScene(Const::Game);
}

void Utils::MostrarGameObjectPerTag(std::string_view tag, bool sn, float escala) {
    rg::Scene* scene = rg::Scene::Current();
    rg::GameObject* go = scene ? scene->FindWithTag(tag) : nullptr;
    if (!go) {
        rg::Log::Warning("Tag '" + std::string(tag) + "' no trobat");
        return;
    }
    // Hiding changes the scale and leaves the object active, so a later call can still find it by
    // its tag.
    go->transform.localScale = sn ? Vector3Iguals(escala) : Vector3Iguals(0.0f);
}

bool Utils::Probab50PerCent() { return rg::Random::Range(1, 101) < 50; }
bool Utils::ProbabXPerCent(int x) { return rg::Random::Range(1, 101) < x; }

// With the pointer at (600, 1000) and a 200 x 100 rectangle, the corner is (540 - 100, 960 - 50) =
// (440, 910) and the result (160, 90). An object without a RectTransform counts as zero-sized, so
// the result is then relative to the screen centre.
glm::vec3 Utils::PosDinsImatge(const rg::GameObject& go) {
    const glm::vec2 p = rg::Input::PointerPosition();
    const glm::vec2 centre(static_cast<float>(rg::Screen::width() / 2), static_cast<float>(rg::Screen::height() / 2));
    glm::vec2 half(0.0f);
    if (const auto* rt = go.GetComponent<rg::RectTransform>()) half = {rt->rect.w * 0.5f, rt->rect.h * 0.5f};
    const glm::vec2 r = p - (centre - half);
    return {r.x, r.y, 0.0f};
}

// --- Colours ------------------------------------------------------------------------------

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

// Three or four digits are the short form, each digit doubled: "#F80" gives 255, 136, 0. Alpha
// comes last and stays 255 when it is left out.
rg::Color Utils::HexToColor(std::string_view htmlString) {
    std::string digits;
    for (char c : htmlString)
        if (c != '#') digits += c;
    const size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return rg::Color::White();
    int channel[4] = {255, 255, 255, 255};
    const bool shortForm = n == 3 || n == 4;
    const size_t channels = shortForm ? n : n / 2;
    for (size_t i = 0; i < channels; ++i) {
        const int hi = HexDigit(digits[shortForm ? i : 2 * i]);
        const int lo = HexDigit(digits[shortForm ? i : 2 * i + 1]);
        if (hi < 0 || lo < 0) return rg::Color::White();
        channel[i] = hi * 16 + lo;
    }
    return {channel[0] / 255.0f, channel[1] / 255.0f, channel[2] / 255.0f, channel[3] / 255.0f};
}

// Only the negative components take a draw, in the order h, s, v; another order would change the
// colours a seed reproduces.
rg::Color Utils::GetColorAleatoriHSV(float h, float s, float v) {
    if (h < 0) h = rg::Random::Range(0.0f, 1.0f);
    if (s < 0) s = rg::Random::Range(0.0f, 1.0f);
    if (v < 0) v = rg::Random::Range(0.0f, 1.0f);
    return rg::ColorFromHSV(h, s, v);
}

rg::Color Utils::CanviaHue(const rg::Color& c) {
    float h, s, v;
    rg::ColorToHSV(c, h, s, v);
    return rg::ColorFromHSV(rg::Random::Range(0.0f, 1.0f), s, v);
}

// --- Time encoding ------------------------------------------------------------------------

int32_t Utils::DateTimeToInt(DateTime temps) {
    // In the default rounding mode a half goes to the even neighbour: 15,000 ticks give 2, and so
    // do 25,000.
    const double ms = std::nearbyint(static_cast<double>(temps.ticks) / DateTime::TicksPerMillisecond);
    // The limits are tested while the value is still a double, because casting one outside the
    // 32-bit range is undefined.
    if (ms >= 2147483647.0) return INT32_MAX;  // beyond the 32-bit range a score saturates
    if (ms <= -2147483648.0) return INT32_MIN;
    return static_cast<int32_t>(ms);
}

DateTime Utils::IntToDateTime(int32_t n) {
    if (n <= 0) return DateTime::Zero();
    // Widened first: 300,000 ms is already 3,000,000,000 ticks, more than 32 bits hold.
    return {static_cast<int64_t>(n) * DateTime::TicksPerMillisecond};
}

// A time of 83,456 ms is 83 whole seconds and 834 whole tenths, printed as "01:23.4". Negative
// times print as zero.
std::string Utils::DateTimeToString(DateTime t) {
    const int64_t ticks = t.ticks < 0 ? 0 : t.ticks;
    const int minutes = static_cast<int>((ticks / DateTime::TicksPerMinute) % 60);
    const int seconds = static_cast<int>((ticks / DateTime::TicksPerSecond) % 60);
    const int tenths = static_cast<int>((ticks / (100 * DateTime::TicksPerMillisecond)) % 10);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02d:%02d.%d", minutes, seconds, tenths);
    return buffer;
}
