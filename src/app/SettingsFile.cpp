#include "app/SettingsFile.h"

#include <algorithm>
#include <charconv>
#include <pugixml.hpp>
#include <vector>

#include "app/AppConst.h"
#include "app/Util.h"

namespace hearth {

namespace {
// Every element named "setting", in document order.
struct SettingCollector : pugi::xml_tree_walker {
    std::vector<pugi::xml_node> found;
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element && std::string_view(node.name()) == "setting") found.push_back(node);
        return true;
    }
};

// The 1-based line of a byte offset into the text, for messages a person finds in an editor.
long LineOf(std::string_view text, std::ptrdiff_t offset) {
    if (offset < 0) return 0;
    const std::size_t end = std::min(text.size(), static_cast<std::size_t>(offset));
    return 1 + static_cast<long>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

// A decimal integer that fits an int: optional sign and digits, white space around allowed.
bool ParseBuild(std::string_view text, int& out) {
    constexpr std::string_view SPACE = " \t\r\n";
    auto first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos) return false;
    text = text.substr(first, text.find_last_not_of(SPACE) - first + 1);
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '+' || text.front() == '-')) return false;
    }
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out, 10);
    return ec == std::errc() && ptr == end;
}
}  // namespace

bool SettingsFile::Parse(std::string_view bytes, Settings& out, std::string* error) {
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(bytes.data(), bytes.size());
    if (!parsed)
        return fail("line " + std::to_string(LineOf(bytes, parsed.offset)) +
                    ": not an XML document: " + parsed.description());
    SettingCollector collector;
    doc.traverse(collector);
    if (collector.found.empty()) return fail("no \"setting\" element");
    Settings result;
    for (std::size_t i = 0; i < collector.found.size(); ++i) {
        const pugi::xml_node& node = collector.found[i];
        result.version = node.attribute("version").as_string();
        result.server = node.attribute("server").as_string();
        result.appid = node.attribute("appid").as_string();
        result.channel = node.attribute("channel").as_string();
        result.bytecode = std::string_view(node.attribute("bytecode").as_string()) == "1";
        pugi::xml_attribute build = node.attribute("build");
        std::string where = "line " + std::to_string(LineOf(bytes, node.offset_debug())) + ": \"setting\" element " +
                            std::to_string(i + 1);
        if (!build) return fail(where + " has no \"build\" attribute");
        if (!ParseBuild(build.value(), result.build))
            return fail(where + ": \"build\" is not a decimal integer: \"" + build.value() + "\"");
    }
    out = std::move(result);
    return true;
}

bool SettingsFile::Load(std::string_view bytes, std::string* error) {
    Settings settings;
    std::string why;
    if (!Parse(bytes, settings, &why)) {
        Util::LogError("Setting file: " + why);
        if (error) *error = why;
        return false;
    }
    Apply(settings);
    return true;
}

void SettingsFile::Apply(const Settings& settings) {
    AppConst::AppVersion = settings.version;
    AppConst::ConfigURI = settings.server;
    AppConst::AppID = settings.appid;
    AppConst::AppChannel = settings.channel;
    AppConst::AppBuild = settings.build;
    AppConst::AllowLuaBytecode = settings.bytecode;
}

}  // namespace hearth
