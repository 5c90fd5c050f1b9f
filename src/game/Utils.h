#pragma once
// Static helpers shared by the components: scene look-ups, random tests, stored booleans,
// pointer mapping, colours and the time encoding of scores.
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/vec3.hpp>

#include "game/DateTime.h"
#include "platform/core/Color.h"

class ControladorJoc;
class Audio;
namespace rg {
class GameObject;
}

class Utils {
public:
    // --- Scene ----------------------------------------------------------------------------
    static ControladorJoc* InstanciarCJ();
    static Audio* InstanciarAudio();
    static void CarregarEscena();
    // Shows (at scale `escala`) or hides (scale 0) the first active object with the tag.
    static void MostrarGameObjectPerTag(std::string_view tag, bool sn, float escala);
    static void MostrarGameObjectPerTag(std::string_view tag, bool sn) { MostrarGameObjectPerTag(tag, sn, 1.0f); }
    static glm::vec3 Vector3Iguals(float n) { return {n, n, n}; }

    // --- Random tests: a draw from 1..100 compared with "below" ----------------------------
    static bool Probab50PerCent();
    static bool ProbabXPerCent(int x);

    // --- Stored booleans --------------------------------------------------------------------
    static int BoolToInt(bool b) { return b ? 1 : 0; }
    static bool IntToBool(int i) { return i == 1; }

    // --- Pointer ------------------------------------------------------------------------------
    // The pointer relative to the lower-left corner of the object's rectangle, which is assumed
    // to be centred on the screen; screen pixels, z = 0.
    static glm::vec3 PosDinsImatge(const rg::GameObject& go);

    // --- Colours ------------------------------------------------------------------------------
    static rg::Color HexToColor(std::string_view htmlString);         // opaque white when it does not parse
    static rg::Color GetColorAleatoriHSV(float h, float s, float v);  // negative arguments are drawn
    static rg::Color CanviaHue(const rg::Color& c);

    // --- Time encoding of scores ----------------------------------------------------------
    static int32_t DateTimeToInt(DateTime temps);     // milliseconds, saturating at INT32_MAX
    static DateTime IntToDateTime(int32_t n);         // negative scores give the zero instant
    static std::string DateTimeToString(DateTime t);  // "mm:ss.t", tenths cut
};
