#pragma once
// The scene's named elements: every screen object, label, image and input field under the name
// of the component field that holds it. Tools (the headless driver, tests) find controls here.
#include <string>
#include <vector>

#include "platform/core/Component.h"

namespace rg {
class GameObject;
class Text;
class Image;
class InputField;
}  // namespace rg

class SceneIndex : public rg::ComponentOf<SceneIndex> {
public:
    template <class T>
    struct Entry {
        std::string name;
        T* element;
    };
    std::vector<Entry<rg::GameObject>> objects;  // panels, buttons, banners, dialog
    std::vector<Entry<rg::Text>> labels;
    std::vector<Entry<rg::Image>> images;
    std::vector<Entry<rg::InputField>> inputs;

    rg::GameObject* Object(const std::string& name) const;
    rg::Text* Label(const std::string& name) const;
    rg::InputField* Input(const std::string& name) const;

    static SceneIndex* Find();  // the index of the current scene
};
