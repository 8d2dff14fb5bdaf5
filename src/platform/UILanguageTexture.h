#pragma once
// A texture per language on a node's raw-image widget: "Textures/<folder>/<name>_<lang>.png",
// else the "_en.png" one, loaded once when the component first becomes active.
#include <string>

#include "engine/Component.h"

namespace hearth {
namespace engine {
class RawImage;
}

class UILanguageTexture : public engine::Component {
public:
    std::string folder;  // set on the node template
    std::string name;    // set on the node template

protected:
    void OnEnable() override;

private:
    engine::RawImage* m_Image = nullptr;
    bool mApplied = false;
};

}  // namespace hearth
