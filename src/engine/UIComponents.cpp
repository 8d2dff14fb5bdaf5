// The UI component types by name, with the fields node templates set (docs/formats.md). An
// image's type is the field "imageType": "type" names the component itself.
#include "engine/UIComponents.h"

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/CanvasScaler.h"
#include "engine/ClipRect.h"
#include "engine/ComponentFields.h"
#include "engine/Font.h"
#include "engine/GraphicRaycaster.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Outline.h"
#include "engine/RawImage.h"
#include "engine/Shadow.h"
#include "engine/SpriteRenderer.h"
#include "engine/Text.h"
#include "engine/WidgetComponents.h"

namespace hearth::engine {

namespace {

// A field that takes one of a fixed set of names.
template <class T, class E, class B>
ComponentRegistry::Field EnumField(std::string name, void (T::*setter)(E), E (B::*getter)() const,
                                   std::vector<std::pair<std::string, E>> names) {
    return {std::move(name),
            [setter, names = std::move(names)](Component& c, const nlohmann::json& j, TemplateContext&) {
                std::string value = fields::Read<std::string>(j);
                std::string allowed;
                for (auto& [n, e] : names) {
                    if (n == value) {
                        (static_cast<T&>(c).*setter)(e);
                        return;
                    }
                    allowed += (allowed.empty() ? "\"" : ", \"") + n + "\"";
                }
                throw std::runtime_error("expected one of " + allowed);
            },
            fields::CopyThrough(setter, getter)};
}

}  // namespace

void RegisterUIComponents() {
    static bool done = false;
    if (done) return;
    done = true;

    ComponentRegistry::Register<Canvas>("Canvas", {
                                                      fields::Member("sortingOrder", &Canvas::sortingOrder),
                                                      fields::Member("overrideSorting", &Canvas::overrideSorting),
                                                  });
    ComponentRegistry::Register<CanvasScaler>(
        "CanvasScaler", {
                            fields::Setter("referenceResolution", &CanvasScaler::SetReferenceResolution,
                                           &CanvasScaler::GetReferenceResolution),
                            fields::Setter("matchWidthOrHeight", &CanvasScaler::SetMatchWidthOrHeight,
                                           &CanvasScaler::GetMatchWidthOrHeight),
                        });
    ComponentRegistry::Register<CanvasGroup>(
        "CanvasGroup",
        {
            fields::Setter("alpha", &CanvasGroup::SetAlpha, &CanvasGroup::GetAlpha),
            fields::Setter("interactable", &CanvasGroup::SetInteractable, &CanvasGroup::IsInteractable),
            fields::Setter("blocksRaycasts", &CanvasGroup::SetBlocksRaycasts, &CanvasGroup::GetBlocksRaycasts),
        });
    ComponentRegistry::Register<GraphicRaycaster>("GraphicRaycaster");
    ComponentRegistry::Register<ClipRect>("ClipRect");

    std::vector<std::pair<std::string, TextAnchor>> anchors;
    for (int i = 0; i < 9; ++i)
        anchors.emplace_back(TextAnchorName(static_cast<TextAnchor>(i)), static_cast<TextAnchor>(i));

    ComponentRegistry::Register<Image>(
        "Image",
        {
            fields::Setter("color", &Graphic::SetColor, &Graphic::GetColor),
            fields::Setter("raycastTarget", &Graphic::SetRaycastTarget, &Graphic::GetRaycastTarget),
            EnumField("imageType", &Image::SetType, &Image::GetType,
                      {{"Simple", Image::Type::Simple}, {"Filled", Image::Type::Filled}}),
            EnumField("fillMethod", &Image::SetFillMethod, &Image::GetFillMethod,
                      {{"Horizontal", Image::FillMethod::Horizontal}, {"Vertical", Image::FillMethod::Vertical}}),
            fields::Setter("fillAmount", &Image::SetFillAmount, &Image::GetFillAmount),
            fields::AssetRef("sprite", &Image::SetSprite, &Image::GetSprite),
            fields::AssetRef("material", &Graphic::SetMaterial, &Graphic::GetMaterial),
        });
    ComponentRegistry::Register<RawImage>(
        "RawImage", {
                        fields::Setter("color", &Graphic::SetColor, &Graphic::GetColor),
                        fields::Setter("raycastTarget", &Graphic::SetRaycastTarget, &Graphic::GetRaycastTarget),
                        {"uvRect",
                         [](Component& c, const nlohmann::json& j, TemplateContext&) {
                             glm::vec4 r = fields::ReadVec<4>(j);
                             static_cast<RawImage&>(c).SetUVRect(Rect{r.x, r.y, r.z, r.w});
                         },
                         fields::CopyThrough(&RawImage::SetUVRect, &RawImage::GetUVRect)},
                        fields::AssetRef("texture", &RawImage::SetTexture, &RawImage::GetTexture),
                        fields::AssetRef("material", &Graphic::SetMaterial, &Graphic::GetMaterial),
                    });
    // Drawn by the renderer with the UI, so registered beside it.
    ComponentRegistry::Register<SpriteRenderer>(
        "SpriteRenderer",
        {
            fields::Setter("color", &SpriteRenderer::SetColor, &SpriteRenderer::GetColor),
            fields::Setter("sortingOrder", &SpriteRenderer::SetSortingOrder, &SpriteRenderer::GetSortingOrder),
            fields::Setter("flipX", &SpriteRenderer::SetFlipX, &SpriteRenderer::GetFlipX),
            fields::Setter("flipY", &SpriteRenderer::SetFlipY, &SpriteRenderer::GetFlipY),
            fields::AssetRef("sprite", &SpriteRenderer::SetSprite, &SpriteRenderer::GetSprite),
            fields::AssetRef("material", &SpriteRenderer::SetMaterial, &SpriteRenderer::GetMaterial),
        });
    ComponentRegistry::Register<Text>(
        "Text", {
                    fields::Setter("color", &Graphic::SetColor, &Graphic::GetColor),
                    fields::Setter("raycastTarget", &Graphic::SetRaycastTarget, &Graphic::GetRaycastTarget),
                    fields::Setter("text", &Text::SetText, &Text::GetText),
                    fields::Setter("fontSize", &Text::SetFontSize, &Text::GetFontSize),
                    EnumField("alignment", &Text::SetAlignment, &Text::GetAlignment, std::move(anchors)),
                    fields::AssetRef("font", &Text::SetFont, &Text::GetFont),
                    fields::AssetRef("material", &Graphic::SetMaterial, &Graphic::GetMaterial),
                });
    auto shadowFields = [] {
        return std::vector<ComponentRegistry::Field>{fields::Member("effectColor", &Shadow::effectColor),
                                                     fields::Member("effectDistance", &Shadow::effectDistance),
                                                     fields::Member("useGraphicAlpha", &Shadow::useGraphicAlpha)};
    };
    ComponentRegistry::Register<Shadow>("Shadow", shadowFields());
    ComponentRegistry::Register<Outline>("Outline", shadowFields());
    RegisterWidgetComponents();
}

}  // namespace hearth::engine
