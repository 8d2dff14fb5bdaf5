// Tiled maps: one small map written here in every layer encoding the reader takes (CSV, XML
// tiles, base64 plain, zlib and gzip, made with zlib here; the same in the JSON form), maps that
// use what the host cannot draw as the editor does (refused, naming the feature), and a map packed
// by hearth-pack and loaded back through the asset manager as a scene.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "TiledImport.h"
#include "TiledMap.h"
#include "app/AppTestSupport.h"
#include "assets/AssetManager.h"
#include "assets/PngKit.h"
#include "boot/HostComponents.h"
#include "engine/AppFacts.h"
#include "engine/ComponentRegistry.h"
#include "engine/Engine.h"
#include "engine/Node.h"
#include "engine/NodeTemplate.h"
#include "engine/Physics2D.h"
#include "engine/Sprite.h"
#include "engine/Tilemap.h"
#include "engine/Transform.h"
#include "engine/mvc/Facade.h"
#include "scene/SceneController.h"

#ifndef HEARTH_PACK_EXE
#define HEARTH_PACK_EXE HEARTH_BINARY_DIR "/tools/pack/hearth-pack"
#endif

namespace hearth {
namespace {

namespace fs = std::filesystem;
namespace tiled = pack::tiled;

// The cells of every test map, Tiled's rows from the top: tile 4 mirrored in x, and the last
// cell with the hexagonal rotation bit, which orthogonal maps ignore.
const std::vector<std::uint32_t> CELLS = {1, 2, 0, 3, 4 | tiled::FLIP_X, 1 | 0x10000000u};
const std::vector<std::uint32_t> READ = {1, 2, 0, 3, 4 | tiled::FLIP_X, 1};

std::string LittleEndian(const std::vector<std::uint32_t>& cells) {
    std::string bytes;
    for (std::uint32_t v : cells)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>(v >> (8 * i)));
    return bytes;
}

std::string Base64(const std::string& bytes) {
    static const char* ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    auto byte = [&](std::size_t i) {
        return i < bytes.size() ? static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) : 0u;
    };
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::uint32_t group = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
        const std::size_t chars = std::min<std::size_t>(bytes.size() - i, 3) + 1;
        for (std::size_t k = 0; k < 4; ++k) out += k < chars ? ALPHABET[(group >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

// zlib's deflate in its zlib or its gzip wrapping.
std::string Compress(const std::string& bytes, bool gzip) {
    z_stream zs{};
    EXPECT_EQ(
        deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 16 + MAX_WBITS : MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
        Z_OK);
    std::string out(deflateBound(&zs, bytes.size()) + 32, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

const char* TILESET_TSX = R"(<?xml version="1.0" encoding="UTF-8"?>
<tileset version="1.10" name="tiles" tilewidth="2" tileheight="2" tilecount="4" columns="2">
 <image source="tiles.png" width="4" height="4"/>
</tileset>
)";

// A 3 x 2 map of 2 x 2 pixel tiles; DATA is the <data> element of the "Ground" layer.
std::string Tmx(const std::string& data, const std::string& extra = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.10" orientation="orthogonal" renderorder="right-down" width="3" height="2" tilewidth="2" tileheight="2" infinite="0">
 <tileset firstgid="1" source="tiles.tsx"/>
 <layer id="1" name="Ground" width="3" height="2">
  )" + data +
           R"(
 </layer>
)" + extra +
           "</map>\n";
}

std::string Tmj(const std::string& layerData, const std::string& extraLayers = "") {
    return R"({"type": "map", "orientation": "orthogonal", "width": 3, "height": 2, "tilewidth": 2, "tileheight": 2,
  "infinite": false, "tilesets": [{"firstgid": 1, "source": "tiles.tsx"}],
  "layers": [{"type": "tilelayer", "name": "Ground", "width": 3, "height": 2, )" +
           layerData + "}" + extraLayers + "]}";
}

std::string CsvOf(const std::vector<std::uint32_t>& cells) {
    std::string csv = "\n";
    for (std::size_t i = 0; i < cells.size(); ++i)
        csv += std::to_string(cells[i]) + (i + 1 < cells.size() ? (i % 3 == 2 ? ",\n" : ",") : "\n");
    return csv;
}

tiled::FileReader Beside(std::map<std::string, std::string> files) {
    return [files](const std::string& path, std::string* bytes) {
        auto it = files.find(path);
        if (it == files.end()) return false;
        *bytes = it->second;
        return true;
    };
}

std::string Read(const std::string& text, tiled::Format format, tiled::Map* map) {
    return tiled::ReadMap(text, format, Beside({{"tiles.tsx", TILESET_TSX}}), map);
}

TEST(TiledMapRead, EveryEncodingGivesTheSameCells) {
    const std::string raw = LittleEndian(CELLS);
    std::string xmlTiles;
    for (std::uint32_t v : CELLS) xmlTiles += "<tile gid=\"" + std::to_string(v) + "\"/>";
    std::string jsonArray = "[";
    for (std::size_t i = 0; i < CELLS.size(); ++i) jsonArray += (i ? "," : "") + std::to_string(CELLS[i]);
    jsonArray += "]";
    struct Case {
        const char* what;
        tiled::Format format;
        std::string text;
    } cases[] = {
        {"tmx csv", tiled::Format::Xml, Tmx("<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>")},
        {"tmx xml tiles", tiled::Format::Xml, Tmx("<data>" + xmlTiles + "</data>")},
        {"tmx base64", tiled::Format::Xml, Tmx("<data encoding=\"base64\">\n   " + Base64(raw) + "\n  </data>")},
        {"tmx base64 zlib", tiled::Format::Xml,
         Tmx("<data encoding=\"base64\" compression=\"zlib\">" + Base64(Compress(raw, false)) + "</data>")},
        {"tmx base64 gzip", tiled::Format::Xml,
         Tmx("<data encoding=\"base64\" compression=\"gzip\">" + Base64(Compress(raw, true)) + "</data>")},
        {"tmj array", tiled::Format::Json, Tmj("\"data\": " + jsonArray)},
        {"tmj base64", tiled::Format::Json, Tmj("\"encoding\": \"base64\", \"data\": \"" + Base64(raw) + "\"")},
        {"tmj base64 zlib", tiled::Format::Json,
         Tmj("\"encoding\": \"base64\", \"compression\": \"zlib\", \"data\": \"" + Base64(Compress(raw, false)) +
             "\"")},
        {"tmj base64 gzip", tiled::Format::Json,
         Tmj("\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"" + Base64(Compress(raw, true)) + "\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiled::Map map;
        ASSERT_EQ(Read(c.text, c.format, &map), "");
        EXPECT_EQ(map.width, 3);
        EXPECT_EQ(map.height, 2);
        ASSERT_EQ(map.layers.size(), 1u);
        EXPECT_EQ(map.layers[0].gids, READ);
        ASSERT_EQ(map.tilesets.size(), 1u);
        EXPECT_EQ(map.tilesets[0].image, "tiles.png");
        EXPECT_EQ(map.tilesets[0].tileCount, 4);
    }
}

TEST(TiledMapRead, Base64AndInflateEdges) {
    std::string bytes;
    for (std::string s : {"", "QQ==", "QUI=", "QUJD", " QU\nJD "}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(tiled::DecodeBase64(s, &bytes), "");
    }
    EXPECT_EQ(bytes, "ABC");
    for (std::string s : {"QQ", "QUJ", "Q===", "QU=I", "QUJ*"}) {
        SCOPED_TRACE(s);
        EXPECT_NE(tiled::DecodeBase64(s, &bytes), "");
    }
    const std::string raw(64, 'x');
    const std::string z = Compress(raw, false);
    EXPECT_EQ(tiled::Inflate(z, false, 64, &bytes), "");
    EXPECT_EQ(bytes, raw);
    EXPECT_NE(tiled::Inflate(z, false, 60, &bytes).find("too long"), std::string::npos);
    EXPECT_NE(tiled::Inflate(z, false, 68, &bytes).find("too short"), std::string::npos);
    EXPECT_NE(tiled::Inflate(z.substr(0, z.size() - 5), false, 64, &bytes).find("cut short"), std::string::npos);
    EXPECT_NE(tiled::Inflate(z + "junk", false, 64, &bytes).find("after the end"), std::string::npos);
    EXPECT_NE(tiled::Inflate("not zlib at all", false, 64, &bytes).find("corrupt"), std::string::npos);
    EXPECT_NE(tiled::Inflate(z, true, 64, &bytes), "") << "a zlib stream is no gzip file";
}

// Maps outside the subset, each refused with a message that names what is wrong.
TEST(TiledMapRead, RefusesWhatItCannotDrawAsTheEditorDoes) {
    const std::string csv = "<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>";
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        auto at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? s : s.replace(at, from.size(), to);
    };
    const std::string good = Tmx(csv);
    struct Case {
        const char* what;
        tiled::Format format;
        std::string text;
        const char* fragment;
    } cases[] = {
        {"isometric", tiled::Format::Xml, replace(good, "orthogonal", "isometric"),
         "orientation \"isometric\": only orthogonal maps"},
        {"hexagonal", tiled::Format::Json, replace(Tmj("\"data\": [1,2,0,3,4,1]"), "orthogonal", "hexagonal"),
         "only orthogonal maps"},
        {"infinite", tiled::Format::Xml, replace(good, "infinite=\"0\"", "infinite=\"1\""),
         "infinite maps are not supported"},
        {"chunks", tiled::Format::Xml,
         Tmx("<data encoding=\"csv\"><chunk x=\"0\" y=\"0\" width=\"3\" height=\"2\">1,2,0,3,4,1</chunk></data>"),
         "chunked data"},
        {"image layer", tiled::Format::Xml,
         Tmx(csv, "<imagelayer name=\"sky\"><image source=\"sky.png\"/></imagelayer>"),
         "image layer \"sky\": image layers are not supported"},
        {"group layer", tiled::Format::Json,
         Tmj("\"data\": [1,2,0,3,4,1]", ", {\"type\": \"group\", \"name\": \"g\", \"layers\": []}"),
         "group layer \"g\": group layers"},
        {"zstd", tiled::Format::Xml, Tmx("<data encoding=\"base64\" compression=\"zstd\">AAAA</data>"),
         "zstd-compressed layer data is not supported"},
        {"unknown compression", tiled::Format::Json,
         Tmj("\"encoding\": \"base64\", \"compression\": \"lz4\", \"data\": \"AAAA\""), "unknown compression \"lz4\""},
        {"unknown encoding", tiled::Format::Xml, Tmx("<data encoding=\"hex\">00</data>"),
         "layer \"Ground\": unknown encoding \"hex\""},
        {"short csv", tiled::Format::Xml, Tmx("<data encoding=\"csv\">1,2,0,3,4</data>"),
         "layer \"Ground\": 5 cells, the map has 6 (too short)"},
        {"long csv", tiled::Format::Xml, Tmx("<data encoding=\"csv\">1,2,0,3,4,1,1</data>"),
         "the map has 6 (too long)"},
        {"short array", tiled::Format::Json, Tmj("\"data\": [1,2,0]"), "3 cells, the map has 6 (too short)"},
        {"short base64", tiled::Format::Xml,
         Tmx("<data encoding=\"base64\">" + Base64(LittleEndian({1, 2, 3})) + "</data>"),
         "3 cells, the map has 6 (too short)"},
        {"long zlib", tiled::Format::Xml,
         Tmx("<data encoding=\"base64\" compression=\"zlib\">" +
             Base64(Compress(LittleEndian({1, 1, 1, 1, 1, 1, 1}), false)) + "</data>"),
         "zlib data: more than the map's 6 cells (too long)"},
        {"short gzip", tiled::Format::Json,
         Tmj("\"encoding\": \"base64\", \"compression\": \"gzip\", \"data\": \"" +
             Base64(Compress(LittleEndian({1, 1}), true)) + "\""),
         "gzip data: 2 cells, the map has 6 (too short)"},
        {"layer of another size", tiled::Format::Xml,
         replace(good, "name=\"Ground\" width=\"3\"", "name=\"Ground\" width=\"4\""),
         "layer \"Ground\": 4 x 2 cells on a 3 x 2 map"},
        {"unknown tileset", tiled::Format::Xml, replace(good, "tiles.tsx", "other.tsx"),
         "tileset \"other.tsx\": no such file in content/ (unknown tileset)"},
        {"tile past the tileset", tiled::Format::Xml, Tmx("<data encoding=\"csv\">1,2,0,3,4,5</data>"),
         "the tile id 5 (row 2, column 3) is past the 4 tiles of tileset \"tiles\""},
        {"tile of no tileset", tiled::Format::Xml,
         replace(replace(good, "firstgid=\"1\"", "firstgid=\"2\""), "2147483652", "5"),
         "the tile id 1 (row 1, column 1) belongs to no tileset"},
        {"tiles of another size", tiled::Format::Xml,
         replace(good, "tilewidth=\"2\" tileheight=\"2\" infinite", "tilewidth=\"4\" tileheight=\"2\" infinite"),
         "2 x 2 tiles on a map of 4 x 2 tiles are not supported"},
        {"parallax", tiled::Format::Xml, replace(good, "name=\"Ground\"", "name=\"Ground\" parallaxx=\"0.5\""),
         "parallax scrolling is not supported"},
        {"tile object", tiled::Format::Xml,
         Tmx(csv, "<objectgroup name=\"o\"><object id=\"3\" name=\"tree\" gid=\"1\" x=\"0\" y=\"2\"/></objectgroup>"),
         "layer \"o\": object 3 \"tree\": tile objects are not supported"},
        {"text object", tiled::Format::Json,
         Tmj("\"data\": [1,2,0,3,4,1]", ", {\"type\": \"objectgroup\", \"name\": \"o\", \"objects\": [{\"id\": 4, "
                                        "\"text\": {\"text\": \"hi\"}}]}"),
         "object 4: text objects are not supported"},
        {"not a number", tiled::Format::Xml,
         replace(good, "width=\"3\" height=\"2\" tilewidth", "width=\"three\" height=\"2\" tilewidth"),
         "map: width \"three\" is not a whole number"},
        {"not XML", tiled::Format::Xml, "<map", "not an XML document"},
        {"JSON nested too deep", tiled::Format::Json, std::string(100, '[') + std::string(100, ']'),
         "nested deeper than"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tiled::Map map;
        EXPECT_NE(Read(c.text, c.format, &map).find(c.fragment), std::string::npos) << Read(c.text, c.format, &map);
    }
    // Tilesets: animations, separate images, offsets and colour keys change what is drawn.
    struct TilesetCase {
        const char* what;
        std::string tsx;
        const char* fragment;
    } tilesets[] = {
        {"animated",
         replace(TILESET_TSX, "</tileset>",
                 "<tile id=\"0\"><animation><frame tileid=\"1\" duration=\"100\"/></animation></tile></tileset>"),
         "animated tiles are not supported"},
        {"collection",
         "<tileset name=\"c\" tilewidth=\"2\" tileheight=\"2\"><tile id=\"0\"><image "
         "source=\"a.png\"/></tile></tileset>",
         "image collections"},
        {"offset", replace(TILESET_TSX, "</tileset>", "<tileoffset x=\"0\" y=\"4\"/></tileset>"),
         "a tile offset is not supported"},
        {"colour key", replace(TILESET_TSX, "height=\"4\"/>", "height=\"4\" trans=\"ff00ff\"/>"),
         "transparent colour key"},
    };
    for (const TilesetCase& c : tilesets) {
        SCOPED_TRACE(c.what);
        tiled::Map map;
        std::string why = tiled::ReadMap(good, tiled::Format::Xml, Beside({{"tiles.tsx", c.tsx}}), &map);
        EXPECT_NE(why.find(c.fragment), std::string::npos) << why;
    }
}

// The import on its own: what each object becomes, and the faults only the import can see.
TEST(TiledMapImport, ObjectsBlockLayerAndImages) {
    const std::string objects = R"(<objectgroup id="3" name="Zones" offsetx="2" offsety="0">
  <object id="1" name="trigger" x="0" y="0" width="2" height="2"/>
  <object id="2" name="shop_inn" x="2" y="0" width="2" height="2"><ellipse/></object>
  <object id="3" name="spawn" x="3" y="1"><point/></object>
  <object id="4" name="ramp" x="0" y="4"><polygon points="0,0 2,0 2,-2"/></object>
  <object id="5" name="fence" x="0" y="4" rotation="90"><polyline points="0,0 6,0"/></object>
 </objectgroup>
)";
    auto images = [](const std::string& path, int* w, int* h) {
        if (path != "Maps/tiles.png") return false;
        *w = 4, *h = 4;
        return true;
    };
    tiled::Map map;
    ASSERT_EQ(Read(Tmx("<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>", objects), tiled::Format::Xml, &map), "");
    tiled::ImportedMap imported;
    ASSERT_EQ(tiled::ImportMap(map, "Maps/town.tmx", images, &imported), "");
    auto doc = nlohmann::json::parse(imported.templateJson);
    EXPECT_EQ(doc["name"], "town");
    EXPECT_EQ(doc["components"][0].dump(), R"({"size":[3,2],"type":"SceneController"})") << "no Block layer: no block";
    EXPECT_EQ(doc["components"][1].dump(), R"({"offset":[1.5,1.0],"size":[3.0,2.0],"type":"BoxCollider2D"})");
    const auto& zones = doc["children"][1];
    EXPECT_EQ(zones["transform"]["position"].dump(), "[1.0,0.0,0.0]");
    struct Expect {
        const char* name;
        const char* node;
    } expected[] = {
        {"trigger",
         R"({"components":[{"isTrigger":true,"offset":[0.5,-0.5],"size":[1.0,1.0],"type":"BoxCollider2D"}],"name":"trigger","transform":{"position":[0.0,2.0,0.0]}})"},
        {"shop_inn",
         R"({"components":[{"isTrigger":true,"offset":[0.5,-0.5],"radius":0.5,"type":"CircleCollider2D"}],"name":"shop_inn","transform":{"position":[1.0,2.0,0.0]}})"},
        {"spawn", R"({"name":"spawn","transform":{"position":[1.5,1.5,0.0]}})"},
        {"ramp",
         R"({"components":[{"isTrigger":true,"points":[[0.0,0.0],[1.0,0.0],[1.0,1.0]],"type":"PolygonCollider2D"}],"name":"ramp"})"},
        {"fence",
         R"({"components":[{"isTrigger":true,"points":[[0.0,0.0],[3.0,0.0]],"type":"EdgeCollider2D"}],"name":"fence","transform":{"position":[0.0,0.0,0.0],"rotation":[0.0,0.0,-90.0]}})"},
    };
    ASSERT_EQ(zones["children"].size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(zones["children"][i].dump(), expected[i].node);
    }
    ASSERT_EQ(imported.sheets.size(), 1u);
    EXPECT_EQ(imported.sheets[0].image, "Maps/tiles.png");
    EXPECT_EQ(imported.sheets[0].columns, 2);

    struct Fault {
        const char* what;
        std::string extra;
        std::string mapPath;
        const char* fragment;
    } faults[] = {
        {"a block property naming no layer", "<properties><property name=\"block\" value=\"Walls\"/></properties>",
         "Maps/town.tmx", "the map property block names \"Walls\", and no tile layer has that name"},
        {"an ellipse that is no circle",
         "<objectgroup name=\"o\"><object id=\"7\" name=\"pond\" width=\"4\" "
         "height=\"2\"><ellipse/></object></objectgroup>",
         "Maps/town.tmx", "object 7 \"pond\": an ellipse that is not a circle"},
        {"a name that is no UTF-8 text", "<objectgroup name=\"caf\xe9\"/>", "Maps/town.tmx",
         "a layer or object name is not UTF-8 text"},
        {"an image outside content", "", "town.tmx", "the image \"../tiles.png\"" /* resolved below */},
        {"an image not in content", "", "Other/town.tmx",
         "the image \"Other/tiles.png\" is not a PNG or JPEG image in content/"},
    };
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.what);
        std::string text = Tmx("<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>", f.extra);
        std::string tsx = TILESET_TSX;
        if (f.mapPath == "town.tmx") tsx.replace(tsx.find("tiles.png"), 9, "../tiles.png");
        tiled::Map m;
        ASSERT_EQ(tiled::ReadMap(text, tiled::Format::Xml, Beside({{"tiles.tsx", tsx}}), &m), "");
        std::string why = tiled::ImportMap(m, f.mapPath, images, &imported);
        EXPECT_NE(why.find(f.fragment), std::string::npos) << why;
    }
}

// hearth-pack on a game with a map under content/: the template and the sheet load through the
// asset manager, and the built scene has its cells, walls and zones where the editor shows them.
class TiledPackTest : public ::testing::Test {
protected:
    void SetUp() override {
        game = dir.Path() / "game";
        fs::copy(fs::path(HEARTH_FIXTURES) / "pack_game", game, fs::copy_options::recursive);
        std::ofstream(game / "assetconfig.txt", std::ios::app) << "Maps|1\n";
        // 4 x 4 pixels, four 2 x 2 tiles: red, green (top row), blue, white.
        Write("content/Maps/tiles.png", test::MakePng(4, 4, [](int x, int y) {
                  if (y < 2) return x < 2 ? test::Rgba{255, 0, 0, 255} : test::Rgba{0, 255, 0, 255};
                  return x < 2 ? test::Rgba{0, 0, 255, 255} : test::Rgba{255, 255, 255, 255};
              }));
        Write("content/Maps/tiles.tsx", TILESET_TSX);
    }
    void Write(const std::string& rel, const std::string& bytes) const {
        fs::create_directories((game / rel).parent_path());
        std::ofstream(game / rel, std::ios::binary) << bytes;
    }
    int Pack(std::string* err) const {
        const fs::path errFile = dir.Path() / "err.txt";
        int status = std::system((std::string(HEARTH_PACK_EXE) + " '" + game.string() + "' --out '" +
                                  (dir.Path() / "out").string() + "' > /dev/null 2> '" + errFile.string() + "'")
                                     .c_str());
        *err = test::ReadFile(errFile);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    test::TempDir dir;
    fs::path game;
};

TEST_F(TiledPackTest, PackedMapLoadsAsAScene) {
    const std::string objects = R"(<properties><property name="block" value="Walls"/></properties>
 <layer id="2" name="Walls" width="3" height="2">
  <data encoding="base64" compression="zlib">)" +
                                Base64(Compress(LittleEndian({0, 0, 1, 0, 0, 0}), false)) + R"(</data>
 </layer>
 <objectgroup id="3" name="Zones">
  <object id="1" name="trigger" x="0" y="0" width="2" height="2"/>
  <object id="3" name="spawn" x="3" y="1"><point/></object>
 </objectgroup>
)";
    Write("content/Maps/town.tmx", Tmx("<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>", objects));
    std::string err;
    ASSERT_EQ(Pack(&err), 0) << err;

    test::ResetAppState();
    engine::mvc::Facade::ResetInstance();
    engine::RegisterEngineComponents();
    RegisterHostComponents();
    engine::AppFacts::Shared().SetPackagedDataPath((dir.Path() / "out" / "package").string());
    engine::AppFacts::Shared().SetWritableDataPath((dir.Path() / "data").string());
    test::LogCapture logs;
    {
        engine::Engine engine;
        auto* assets = engine::Node::Create("Main")->Add<AssetManager>();
        assets->Initialize();
        auto tpl = assets->LoadAsset("Maps/town.tmx").As<engine::NodeTemplate>();
        ASSERT_NE(tpl, nullptr) << testing::PrintToString(logs.Texts());
        engine::Node* town = tpl->Instantiate();
        ASSERT_NE(town, nullptr);
        EXPECT_EQ(town->GetName(), "town");

        // Tiled's top row is cell row 1 (y up), and tiles keep their flips.
        auto* ground = town->Find("Ground")->Get<engine::Tilemap>();
        ASSERT_NE(ground, nullptr);
        EXPECT_EQ(ground->GetCellBounds(), (engine::CellBounds{0, 0, 3, 2}));
        EXPECT_LT(ground->GetSortingOrder(), 0);
        struct Cell {
            int x, y;
            engine::Rect rect;  // the tile in the sheet, from the lower-left corner
            std::uint8_t flags;
        } cells[] = {
            {0, 1, {0, 2, 2, 2}, 0}, {1, 1, {2, 2, 2, 2}, 0},
            {0, 0, {0, 0, 2, 2}, 0}, {1, 0, {2, 0, 2, 2}, engine::Tile::FLIP_X},
            {2, 0, {0, 2, 2, 2}, 0},
        };
        for (const Cell& c : cells) {
            SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
            const engine::Tile* tile = ground->GetTile(c.x, c.y);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->sprite->GetRect(), c.rect);
            EXPECT_EQ(tile->flags, c.flags);
        }
        EXPECT_FALSE(ground->HasTile(2, 1));

        // The "block" property's layer is the scene's walls: Tiled's (row 1, column 3) is cell (2, 1).
        auto* scene = town->Get<SceneController>();
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(scene->size, glm::vec2(3, 2));
        EXPECT_TRUE(scene->CheckBlock(2, 1));
        EXPECT_FALSE(scene->CheckBlock(2, 0));
        EXPECT_FALSE(town->Find("Walls")->IsActiveSelf());

        auto* zone = town->Find("Zones/trigger")->Get<engine::BoxCollider2D>();
        ASSERT_NE(zone, nullptr);
        EXPECT_TRUE(zone->IsTrigger());
        engine.Step(0.02f);
        EXPECT_TRUE(zone->OverlapPoint({0.5f, 1.5f}));
        EXPECT_FALSE(zone->OverlapPoint({0.5f, 0.5f}));
        EXPECT_EQ(town->Find("Zones/spawn")->GetTransform()->GetPosition(), glm::vec3(1.5f, 1.5f, 0));

        // The tileset image is a sheet of its tiles.
        auto sprites = assets->LoadSprites("Maps/tiles.png");
        ASSERT_EQ(sprites.size(), 4u);
        EXPECT_EQ(sprites[3]->GetName(), "tiles_3");
        EXPECT_EQ(sprites[3]->GetRect(), (engine::Rect{2, 0, 2, 2}));
        EXPECT_EQ(sprites[3]->GetPixelsPerUnit(), 2.0f);
    }
    // A map alone has no hero: the scene's own error for that is the only one.
    for (auto& l : logs.Lines())
        if (l.text.find("no mainCharacter") == std::string::npos) {
            EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
        }
    test::ResetAppState();
    engine::mvc::Facade::ResetInstance();
}

TEST_F(TiledPackTest, RefusedMapNamesItsFileAndStopsThePack) {
    Write("content/Maps/town.tmj",
          R"({"orientation": "staggered", "width": 1, "height": 1, "tilewidth": 2, "tileheight": 2, "layers": []})");
    Write("content/Maps/cave.tmx", Tmx("<data encoding=\"csv\">1,2</data>"));
    Write("content/Maps/tiles.png.meta", R"({"sprites": [{"name": "a", "rect": [0, 0, 2, 2]}]})");
    Write("content/Maps/ok.tmx", Tmx("<data encoding=\"csv\">" + CsvOf(CELLS) + "</data>"));
    std::string err;
    EXPECT_EQ(Pack(&err), 1);
    for (const char* fragment :
         {"content/Maps/town.tmj: orientation \"staggered\": only orthogonal maps are supported",
          "content/Maps/cave.tmx: layer \"Ground\": 2 cells, the map has 6 (too short)",
          "content/Maps/tiles.png.meta: cuts sprites from a tileset image of content/Maps/ok.tmx"})
        EXPECT_NE(err.find(fragment), std::string::npos) << "missing \"" << fragment << "\" in:\n" << err;
    EXPECT_FALSE(fs::exists(dir.Path() / "out" / "package"));
}

}  // namespace
}  // namespace hearth
