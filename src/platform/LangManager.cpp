#include "platform/LangManager.h"

#include "app/AppConst.h"
#include "assets/AssetManager.h"
#include "engine/AppFacts.h"
#include "engine/Preferences.h"
#include "app/Util.h"

namespace hearth {

namespace {
const LangManager* gFontSource = nullptr;  // the manager the asset manager asks for the font code

std::string Lookup(const std::map<std::string, std::string>& table, const std::string& code) {
    auto it = table.find(code);
    if (it == table.end()) it = table.find(LangManager::ENG);
    return it == table.end() ? std::string() : it->second;
}
}  // namespace

LangManager::~LangManager() {
    if (gFontSource == this) {
        AssetManager::SetFontCodeSource(nullptr);
        gFontSource = nullptr;
    }
}

std::string LangManager::CodeForSystemLanguage(const std::string& name) {
    // Only Korean and Thai have their own starting language; every Chinese and every other
    // language starts in Chinese. "hk" and "en" come only from a saved choice.
    if (name == "Korean") return KR;
    if (name == "Thai") return TH;
    return DEFAULT;
}

const std::map<std::string, std::string>& LangManager::FontTable() {
    static const std::map<std::string, std::string> table = {
        {ZH_CN, "zh"}, {ZH_HK, "hk"}, {ENG, "zh"}, {TH, "th"}, {KR, "kr"}};
    return table;
}

void LangManager::Initialize() {
    mFonts = FontTable();
    mCurrency = {{ZH_CN, "\xEF\xBF\xA5"}, {ZH_HK, "$"}, {ENG, "$"}, {TH, "$"}, {KR, "$"}};
    std::string saved = engine::Preferences::Shared().GetString(SAVE_KEY);
    if (!saved.empty()) {
        mValue = saved;
    } else {
        const std::string& system = engine::AppFacts::Shared().SystemLanguage();
        Util::Log("System Language: " + system);
        mValue = CodeForSystemLanguage(system);  // not saved: only Change writes the choice
    }
    Util::Log("Current Language: " + mValue);
    gFontSource = this;
    AssetManager::SetFontCodeSource([this] { return Font(); });
    Manager::Initialize();
}

void LangManager::Change(const std::string& val) {
    mValue = val;
    engine::Preferences::Shared().SetString(SAVE_KEY, val);
}

std::string LangManager::Current() const { return AppConst::IsMultiLanguage ? mValue : std::string(DEFAULT); }

std::string LangManager::Currency() const { return Lookup(mCurrency, Current()); }

std::string LangManager::Font() const { return Lookup(mFonts, Current()); }

bool LangManager::Enabled() const { return AppConst::IsMultiLanguage; }

}  // namespace hearth
