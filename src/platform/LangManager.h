#pragma once
// The game's display language: a short code, chosen by the player (kept in the preferences store
// under SAVE_KEY) or taken from the device's system language at start-up, mapped to a font code
// (the asset manager's font bundle follows it) and a currency sign. Translated texts live in Lua;
// the host only picks language-specific images, textures and fonts. With the multi-language
// switch off the language is always DEFAULT. A facade manager; main thread only.
#include <map>
#include <string>

#include "app/Manager.h"

namespace hearth {

class LangManager : public Manager {
public:
    static constexpr const char* ZH_CN = "zh";
    static constexpr const char* ZH_HK = "hk";
    static constexpr const char* ENG = "en";
    static constexpr const char* TH = "th";
    static constexpr const char* KR = "kr";
    static constexpr const char* DEFAULT = "zh";
    static constexpr const char* SAVE_KEY = "LANGUAGE";

    ~LangManager() override;

    // Fills the tables and picks the starting language: the saved choice, else the device's.
    // Also makes the asset manager's font bundle follow Font().
    void Initialize() override;
    // Sets and saves the language; components already showing keep their content.
    void Change(const std::string& val);
    std::string Current() const;
    // The sign / font of Current(); a code missing from the tables takes English's.
    std::string Currency() const;
    std::string Font() const;
    bool Enabled() const;

    // The starting code for a device's system language name ("Korean", "Thai", ...).
    static std::string CodeForSystemLanguage(const std::string& name);
    // Language code -> font code, the table Initialize fills mFonts with; its distinct values are
    // the font bundle's language files the packer builds.
    static const std::map<std::string, std::string>& FontTable();

private:
    std::map<std::string, std::string> mFonts;
    std::map<std::string, std::string> mCurrency;
    std::string mValue = DEFAULT;
};

}  // namespace hearth
