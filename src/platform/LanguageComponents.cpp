// The three language components and their node-template registration.
#include "platform/LanguageComponents.h"

#include "app/AppFacade.h"
#include "assets/AssetManager.h"
#include "engine/ComponentFields.h"
#include "engine/ComponentRegistry.h"
#include "engine/Image.h"
#include "engine/Node.h"
#include "engine/RawImage.h"
#include "engine/Text.h"
#include "platform/LangManager.h"
#include "platform/UILanguageImage.h"
#include "platform/UILanguageSelector.h"
#include "platform/UILanguageTexture.h"
#include "app/Util.h"

namespace hearth {

namespace {
// Falls back to DEFAULT when the facade has no LangManager.
std::string CurrentLanguage() {
    auto* lang = AppFacade::Instance().GetManager<LangManager>();
    return lang ? lang->Current() : std::string(LangManager::DEFAULT);
}

// The asset of "<prefix>_<lang>.png", else of "<prefix>_en.png" (either may be missing).
template <class Load>
auto LoadForLanguage(const std::string& prefix, Load load) {
    // With language "th" and prefix "Sprites/shop/title" this tries "Sprites/shop/title_th.png",
    // then "Sprites/shop/title_en.png". If both loads fail, the empty result is returned and the
    // caller passes it on to its setter.
    auto asset = load(prefix + "_" + CurrentLanguage() + ".png");
    if (!asset) asset = load(prefix + "_" + LangManager::ENG + ".png");
    return asset;
}
}  // namespace

void UILanguageImage::OnEnable() {
    if (mApplied) return;
    // Set before the checks below, so the first enable is the only attempt: a component that
    // lacked its image, its fields or the asset manager then is not retried on a later enable, and
    // a language change afterwards does not reload it.
    mApplied = true;
    m_Image = GetNode()->Get<engine::Image>();
    auto* assets = AppFacade::Instance().GetManager<AssetManager>();
    if (!m_Image || module.empty() || sprite.empty() || !assets) return;
    m_Image->SetSprite(LoadForLanguage("Sprites/" + module + "/" + sprite,
                                       [&](const std::string& path) { return assets->LoadSprite(path); }));
    // Has to follow SetSprite, because the size is taken from the sprite that is set at that
    // moment.
    m_Image->SetNativeSize();
}

void UILanguageTexture::OnEnable() {
    if (mApplied) return;
    // One attempt only, as in UILanguageImage: later enables return above, whether or not a
    // texture was found.
    mApplied = true;
    m_Image = GetNode()->Get<engine::RawImage>();
    auto* assets = AppFacade::Instance().GetManager<AssetManager>();
    if (!m_Image || folder.empty() || name.empty() || !assets) return;
    m_Image->SetTexture(LoadForLanguage("Textures/" + folder + "/" + name,
                                        [&](const std::string& path) { return assets->LoadTexture(path); }));
    m_Image->SetNativeSize();
}

void UILanguageSelector::OnEnable() {
    if (mApplied) return;
    mApplied = true;
    m_text = GetNode()->Get<engine::Text>();
    if (!m_text || module.empty()) return;
    // The text comes from Lua, which gets module and index and picks the string itself. A result
    // of any other type leaves the text as it was.
    LuaCallValue result = Util::InvokeLuaFunction<LuaCallValue>(METHOD_NAME, module, index);
    if (auto* text = std::get_if<std::string>(&result)) m_text->SetText(*text);
}

void RegisterLanguageComponents() {
    // The flag makes repeated calls harmless: the three components are registered by the first
    // call only.
    static bool done = false;
    if (done) return;
    done = true;
    using engine::ComponentRegistry;
    namespace fields = engine::fields;
    // The listed members are the inputs OnEnable reads, once, so they need their values before the
    // component is first enabled.
    ComponentRegistry::Register<UILanguageImage>(
        "UILanguageImage",
        {fields::Member("module", &UILanguageImage::module), fields::Member("sprite", &UILanguageImage::sprite)});
    ComponentRegistry::Register<UILanguageTexture>(
        "UILanguageTexture",
        {fields::Member("folder", &UILanguageTexture::folder), fields::Member("name", &UILanguageTexture::name)});
    ComponentRegistry::Register<UILanguageSelector>(
        "UILanguageSelector",
        {fields::Member("module", &UILanguageSelector::module), fields::Member("index", &UILanguageSelector::index)});
}

}  // namespace hearth
