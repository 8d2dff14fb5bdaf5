#pragma once
// The preload view: a status text ("Progress/Text") and a horizontal fill bar
// ("Progress/Slider") below it, redrawn from its PreloadViewData whenever the data changes
// (BaseView's cycle). Lives under the UI root from "Preload" until "Startup". Owned by its node;
// main thread only.
#include <string>

#include "engine/Image.h"
#include "engine/Object.h"
#include "engine/Text.h"
#include "ui/BaseView.h"

namespace hearth {

class PreloadView : public BaseView {
public:
    // Finds the text and the bar, then the base start (which commits data set before it).
    void OnStart() override;
    // progress ≥ 0: "<label>... <percent>" and the bar filled to progress; else the label alone
    // and an empty bar. Data of another type than PreloadViewData shows nothing.
    void CommitData() override;

    // The whole percentage with its sign ("46%" for 0.456): progress × 100 to the nearest whole
    // number, halves away from zero, taken from the float's shortest decimal form (0.005 reads
    // as the 0.005 it was written as, so it shows "1%").
    static std::string FormatPercent(float progress);

private:
    engine::WeakRef<engine::Text> mText;
    engine::WeakRef<engine::Image> mProgress;
};

}  // namespace hearth
