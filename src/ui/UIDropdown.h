#pragma once
// Lua's drop-down: the Dropdown widget on its node, driven by option texts. AddOption(text)
// appends, RemoveOption(index) removes the 0-based option, Clear() removes them all, Refresh()
// shows the selected option on the caption again, ShowDropItem() opens the list; AddEvent(func)
// calls func(index) on each change of the selection, AddEvent(func, data) calls func(index,
// data). Without a Dropdown on the node every operation does nothing. The functions are
// released when the component is destroyed. Owned by its node; main thread only.
#include <any>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "script/LuaFunction.h"

namespace hearth {

class UIDropdown : public engine::Component {
public:
    void AddOption(const std::string& text);
    void RemoveOption(int index);
    void Clear();
    void Refresh();
    void AddEvent(lua::LuaFunctionPtr func);
    void AddEvent(lua::LuaFunctionPtr func, std::any data);
    void ShowDropItem();

    void OnDestroy() override;

private:
    struct Handler {
        lua::LuaFunctionPtr func;
        std::any data;
        bool withData;
        int handle;
    };
    std::vector<Handler> mHandlers;
};

}  // namespace hearth
