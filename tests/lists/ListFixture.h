#pragma once
// Lists under the real canvas: a scroll view (a node template under "UIWindow") whose content
// carries a list layout, item templates as node template assets given to Lua, and the real Lua
// VM receiving onCreate/onUpdate. Helpers read the pool back.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/Text.h"
#include "engine/UIRect.h"
#include "input/InputFixture.h"
#include "ui/UILayout.h"

namespace hearth::list_test {

using engine::Node;
using engine::UIRect;

class ListTest : public input_test::InputTest {
protected:
    // A scroll view of w × h at (x, y) from the lower-left of the window, its content node
    // "Content" carrying `layout` (a component description), the view's scroll view `scroll`.
    Node* ListView(const std::string& layout, float w = 400, float h = 700, float x = 0, float y = 0,
                   const std::string& scroll = "\"movementType\": \"Unrestricted\", \"inertia\": false") {
        std::string content = "{\"name\": \"Content\", \"rect\": {\"sizeDelta\": [" + std::to_string(w) +
                              ", 0]}, \"components\": [" + layout + "]}";
        Node* view = View(Box(
            "List", x, y, w, h,
            "{\"type\": \"Image\"}, {\"type\": \"ScrollView\", \"content\": \"Content\", " + scroll + "}", content));
        Name("list", view);
        Name("content", view ? view->Find("Content") : nullptr);
        Run("layout = content:GetComponent('UILayout')");
        return view;
    }
    // A node template asset made a Lua global: a row of w × h with an image and a text label.
    void RowTemplate(const char* global, float w = 400, float h = 100, bool rect = true) {
        std::string json = rect ? "{\"name\": \"Row\", \"rect\": {\"sizeDelta\": [" + std::to_string(w) + ", " +
                                      std::to_string(h) +
                                      "]}, \"components\": [{\"type\": \"Image\"}], \"children\": [{\"name\": "
                                      "\"Label\", \"rect\": {}, \"components\": [{\"type\": \"Text\"}]}]}"
                                : "{\"name\": \"Plain\", \"transform\": {}}";
        std::string error;
        auto tpl = engine::NodeTemplate::Parse("Row", json, &error);
        ASSERT_TRUE(tpl) << error;
        SetGlobal(global, tpl);
    }
    // Lua callbacks that count creations and record every update as "index" in `updates`, and
    // write the index into the item's label.
    void Record() {
        Run(R"(
            created, updates = 0, {}
            layout.onCreate = function(node) created = created + 1 end
            layout.onUpdate = function(node, index)
                updates[#updates + 1] = index
                Util.Child(node, "Label"):GetComponent("Text").text = tostring(index)
            end
        )");
    }
    std::string Updates() { return Eval("table.concat(updates, ' ')"); }
    void ForgetUpdates() { Run("updates = {}"); }

    UILayout* Layout(Node* view) { return view->Find("Content")->Get<UILayout>(); }
    UIRect* ContentRect(Node* view) { return view->Find("Content")->GetRect(); }
    // Pool items' anchored positions and activity, in pool order.
    std::vector<glm::vec2> Positions(Node* view) {
        std::vector<glm::vec2> out;
        UILayout* l = Layout(view);
        for (std::size_t i = 0; i < l->PoolSize(); ++i)
            out.push_back(l->PoolItem(i) ? l->PoolItem(i)->GetRect()->GetAnchoredPosition() : glm::vec2(NAN));
        return out;
    }
    std::string Active(Node* view) {
        std::string out;
        UILayout* l = Layout(view);
        for (std::size_t i = 0; i < l->PoolSize(); ++i)
            out += l->PoolItem(i) && l->PoolItem(i)->IsActiveSelf() ? '1' : '0';
        return out;
    }
    // The labels of the active items, sorted by number: the entries on show.
    std::string Labels(Node* view) {
        std::vector<int> shown;
        UILayout* l = Layout(view);
        for (std::size_t i = 0; i < l->PoolSize(); ++i) {
            Node* item = l->PoolItem(i);
            if (!item || !item->IsActiveSelf()) continue;
            auto* text = item->Find("Label")->Get<engine::Text>();
            if (text && !text->GetText().empty()) shown.push_back(std::stoi(text->GetText()));
        }
        std::sort(shown.begin(), shown.end());
        std::string out;
        for (int v : shown) out += (out.empty() ? "" : " ") + std::to_string(v);
        return out;
    }
    void ScrollTo(Node* view, float y, float x = 0) {
        ContentRect(view)->SetAnchoredPosition({x, y});
        Step();
    }
};

}  // namespace hearth::list_test
