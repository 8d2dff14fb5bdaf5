#include "engine/QualitySettings.h"

#include <algorithm>

namespace hearth::engine {

QualitySettings& QualitySettings::Shared() {
    static QualitySettings settings;
    return settings;
}

void QualitySettings::SetVSyncCount(int count) {
    count = std::clamp(count, 0, MAX_VSYNC_COUNT);
    if (count == mVSyncCount) return;
    mVSyncCount = count;
    ++mRevision;
}

void QualitySettings::SetAntiAliasing(int samples) {
    int s = samples >= 8 ? 8 : samples >= 4 ? 4 : samples >= 2 ? 2 : 0;
    if (s == mAntiAliasing) return;
    mAntiAliasing = s;
    ++mRevision;
}

double QualitySettings::FrameInterval(int refreshRate, int targetFrameRate) const {
    const double target = targetFrameRate > 0 ? 1.0 / targetFrameRate : 0.0;
    if (mVSyncCount > 0 && refreshRate > 0) return std::max(static_cast<double>(mVSyncCount) / refreshRate, target);
    return target;
}

}  // namespace hearth::engine
