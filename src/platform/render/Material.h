#pragma once
// Materials: named colour properties ("_Color" is the main colour, "_EmissionColor" the glow)
// and an optional procedural texture. Copies are made with MakeMaterialCopy.
#include <map>
#include <memory>
#include <string>

#include "platform/core/Color.h"

namespace rg {

enum class TextureKind { None, Checker };

class Material {
public:
    std::string name;
    TextureKind texture = TextureKind::None;
    float checkerCells = 10;  // cells along one side of the board texture (drawn on planes)

    Color color() const { return GetColor("_Color"); }
    void SetMainColor(const Color& c) { SetColor("_Color", c); }
    Color GetColor(const std::string& property) const;
    void SetColor(const std::string& property, const Color& c) { colors_[property] = c; }
    bool HasColor(const std::string& property) const { return colors_.count(property) != 0; }

private:
    std::map<std::string, Color> colors_;
};

using MaterialPtr = std::shared_ptr<Material>;

MaterialPtr MakeMaterial(std::string name, const Color& main, const Color& emission = Color::Black());
MaterialPtr MakeMaterialCopy(const MaterialPtr& source);

}  // namespace rg
