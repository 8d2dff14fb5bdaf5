// libFuzzer target for the Tiled map reader and its import into a node template
// (tools/pack/TiledMap.cpp, tools/pack/TiledImport.cpp; links pugixml and zlib). The first byte
// picks the form (even: .tmx XML, odd: .tmj JSON), the rest is the map. Beside it lie one XML and
// one JSON tileset of four 2 x 2 tiles on a 4 x 4 image. A map that reads must import or be
// refused with a reason, and an imported template must be a JSON document.
//   ./fuzz_tiled_map fuzz/corpus/tiled_map
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "TiledImport.h"
#include "TiledMap.h"

namespace {

const char* TSX = R"(<tileset name="tiles" tilewidth="2" tileheight="2" tilecount="4" columns="2">)"
                  R"(<image source="tiles.png" width="4" height="4"/></tileset>)";
const char* TSJ = R"({"name": "tiles", "tilewidth": 2, "tileheight": 2, "tilecount": 4, "columns": 2,)"
                  R"( "image": "tiles.png", "imagewidth": 4, "imageheight": 4})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace hearth::pack::tiled;
    if (size < 1) return 0;
    const Format format = data[0] % 2 ? Format::Json : Format::Xml;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    auto read = [](const std::string& path, std::string* bytes) {
        if (path == "tiles.tsx")
            *bytes = TSX;
        else if (path == "tiles.tsj")
            *bytes = TSJ;
        else
            return false;
        return true;
    };
    Map map;
    if (!ReadMap(text, format, read, &map).empty()) return 0;
    // Large maps read fine but make templates of hundreds of megabytes: not what is looked for.
    if (static_cast<long long>(map.width) * map.height > (1 << 16)) return 0;
    auto images = [](const std::string& path, int* w, int* h) {
        if (path != "Maps/tiles.png") return false;
        *w = 4, *h = 4;
        return true;
    };
    ImportedMap imported;
    if (!ImportMap(map, "Maps/town.tmx", images, &imported).empty()) return 0;
    if (nlohmann::json::parse(imported.templateJson, nullptr, false).is_discarded()) std::abort();
    return 0;
}
