#pragma once
// A translated text on a node's text widget, asked from Lua ("lang_mgr.get_one"(module, index))
// once when the component first becomes active; a call that gives nothing keeps the text.
#include <cstdint>
#include <string>

#include "engine/Component.h"

namespace hearth {
namespace engine {
class Text;
}

class UILanguageSelector : public engine::Component {
public:
    static constexpr const char* METHOD_NAME = "lang_mgr.get_one";
    std::string module;      // set on the node template
    std::int32_t index = 0;  // set on the node template

protected:
    void OnEnable() override;

private:
    engine::Text* m_text = nullptr;
    bool mApplied = false;
};

}  // namespace hearth
