#include "engine/AppFacts.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/Log.h"

namespace hearth::engine {
namespace {

using nlohmann::json;

bool ParseReachability(const std::string& text, Reachability& out) {
    if (text == "none")
        out = Reachability::NotReachable;
    else if (text == "carrier")
        out = Reachability::ViaCarrier;
    else if (text == "wifi")
        out = Reachability::ViaLocalAreaNetwork;
    else
        return false;
    return true;
}

// Reads an optional string member; returns an error text, empty when fine.
std::string ReadString(const json& doc, const char* key, std::string& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return {};
    if (!it->is_string()) return std::string("\"") + key + "\" must be a string";
    out = it->get<std::string>();
    return {};
}

std::string ReadPositiveInt(const json& doc, const char* key, const std::string& label, int& out) {
    auto it = doc.find(key);
    if (it == doc.end()) return {};
    if (!it->is_number_integer() || it->get<std::int64_t>() <= 0 ||
        it->get<std::int64_t>() > std::numeric_limits<int>::max())
        return "\"" + label + "\" must be a positive integer";
    out = static_cast<int>(it->get<std::int64_t>());
    return {};
}

}  // namespace

AppFacts& AppFacts::Shared() {
    static AppFacts shared;
    return shared;
}

void AppFacts::Reset() { *this = AppFacts(); }

bool AppFacts::LoadProfile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("AppFacts: cannot read device profile " + path + " (" + std::strerror(errno) + ")");
        return false;
    }
    std::stringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) {
        Log::Error("AppFacts: cannot read device profile " + path + " (read error)");
        return false;
    }
    return LoadProfileText(buffer.str(), path);
}

bool AppFacts::LoadProfileText(const std::string& text, const std::string& sourceName) {
    auto fail = [&sourceName](const std::string& why) {
        Log::Error("AppFacts: bad device profile " + sourceName + ": " + why + "; keeping the current facts");
        return false;
    };

    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded()) return fail("malformed JSON");
    if (!doc.is_object()) return fail("top level must be an object");

    // Built aside and swapped in at the end, so a half-valid profile changes nothing.
    Profile next;
    std::string error;
    if (!(error = ReadString(doc, "platform", next.platform)).empty()) return fail(error);
    if (!(error = ReadString(doc, "identifier", next.identifier)).empty()) return fail(error);
    if (!(error = ReadString(doc, "systemLanguage", next.systemLanguage)).empty()) return fail(error);

    std::string reachability;
    if (!(error = ReadString(doc, "reachability", reachability)).empty()) return fail(error);
    if (doc.contains("reachability") && !ParseReachability(reachability, next.reachability))
        return fail("unknown \"reachability\" value \"" + reachability + "\" (expected none, carrier or wifi)");

    if (auto it = doc.find("screen"); it != doc.end()) {
        if (!it->is_object()) return fail("\"screen\" must be an object with width and height");
        if (!(error = ReadPositiveInt(*it, "width", "screen.width", next.screenWidth)).empty()) return fail(error);
        if (!(error = ReadPositiveInt(*it, "height", "screen.height", next.screenHeight)).empty()) return fail(error);
    }

    if (!(error = ReadPositiveInt(doc, "refreshRate", "refreshRate", next.refreshRate)).empty()) return fail(error);

    if (auto it = doc.find("pointerSize"); it != doc.end()) {
        if (!it->is_number_integer() || (it->get<std::int64_t>() != 4 && it->get<std::int64_t>() != 8))
            return fail("\"pointerSize\" must be 4 or 8");
        next.pointerSize = static_cast<int>(it->get<std::int64_t>());
    }

    mProfile = std::move(next);
    return true;
}

}  // namespace hearth::engine
