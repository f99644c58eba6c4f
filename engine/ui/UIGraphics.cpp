#include "engine/ui/UIGraphics.h"

#include "engine/render/Texture.h"
#include "engine/scene/DataPaths.h"

namespace dz {

Color UIGraphic::DrawColour() const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
}

void UIPanel::Reflect(TypeBuilder<UIPanel>& t) {
    t.Field("color", &UIPanel::color);
    t.Field("raycastTarget", &UIPanel::raycastTarget);
}

Texture* UIImage::LoadedTexture() {
    if (texture.empty())
        return loadedPath.empty() ? loaded.get() : nullptr;
    if (texture != loadedPath) {
        loaded = Texture::Load(DataPath("data/" + texture));
        loadedPath = texture;
    }
    return loaded.get();
}

void UIImage::SetTexture(std::shared_ptr<Texture> picture) {
    loaded = std::move(picture);
    texture.clear();
    loadedPath.clear();
}

void UIImage::Reflect(TypeBuilder<UIImage>& t) {
    t.Field("color", &UIImage::color);
    t.Field("raycastTarget", &UIImage::raycastTarget);
    t.Field("texture", &UIImage::texture);
    t.Field("opacity", &UIImage::opacity);
    t.Field("fillAmount", &UIImage::fillAmount);
    t.Field("fillMethod", &UIImage::fillMethod);
    t.Field("fillOrigin", &UIImage::fillOrigin);
}

} // namespace dz
