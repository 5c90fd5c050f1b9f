/*
 * Looks up and copies materials: a colour that was never set reads as white, and copying a null
 * source gives a fresh default material, so the result is never null.
 */
#include "platform/render/Material.h"

namespace rg {

Color Material::GetColor(const std::string& property) const {
    auto it = colors_.find(property);
    return it == colors_.end() ? Color::White() : it->second;
}

MaterialPtr MakeMaterial(std::string name, const Color& main, const Color& emission) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->SetColor("_Color", main);
    m->SetColor("_EmissionColor", emission);
    return m;
}

MaterialPtr MakeMaterialCopy(const MaterialPtr& source) {
    return source ? std::make_shared<Material>(*source) : std::make_shared<Material>();
}

}  // namespace rg
