#pragma once
// A sprite per language on a node's image widget: "Sprites/<module>/<sprite>_<lang>.png", else
// the "_en.png" one, loaded once when the component first becomes active.
#include <string>

#include "engine/Component.h"

namespace hearth {
namespace engine {
class Image;
}

class UILanguageImage : public engine::Component {
public:
    std::string module;  // set on the node template
    std::string sprite;  // set on the node template

protected:
    void OnEnable() override;

private:
    engine::Image* m_Image = nullptr;
    bool mApplied = false;
};

}  // namespace hearth
