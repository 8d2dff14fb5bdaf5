#pragma once
// A text whose last `count` characters appear one by one in an endless cycle: with a
// 10-character text and count 3 the text shows 8, 9, 10, 7, 8, ... characters, one step every
// `time` seconds (scaled frame time); the full text shows until the first step. The text is taken
// from the node's Text component when the animation first runs; count 0 animates the whole text.
// Characters are UTF-8 code points, never cut in half.
// Ownership: a component of its node. Main thread only.
#include <string>

#include "engine/Component.h"
#include "engine/Object.h"
#include "engine/Text.h"

namespace hearth {

class UITextAnimation : public engine::Component {
public:
    float time = 1;
    int count = 0;

    void OnStart() override;
    void OnUpdate() override;

private:
    engine::WeakRef<engine::Text> mText;
    std::string mBackup;
    int mLength = 0;  // code points of mBackup
    float mDeltaTime = 0;
    int mIndex = 0;
};

}  // namespace hearth
