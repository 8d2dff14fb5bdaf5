#pragma once
// The font of texts that have none of their own: the built-in resource "DefaultFont" when res/
// ships one, else the system's DejaVu Sans (Debian package fonts-dejavu-core). Loaded once and
// shared; null, with one warning for the process, when neither is there. Main thread only.
#include <memory>

#include "engine/Font.h"

namespace hearth::engine {

inline constexpr const char* DEFAULT_FONT_RESOURCE = "DefaultFont";
inline constexpr const char* SYSTEM_DEFAULT_FONT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::shared_ptr<Font> DefaultFont();

} // namespace hearth::engine
