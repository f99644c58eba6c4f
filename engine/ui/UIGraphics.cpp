/*
 * Multiplies a graphic's colour by its tint, channel by channel, and keeps an image's picture in
 * step with its path.
 */
#include "engine/ui/UIGraphics.h"

#include "engine/render/Texture.h"
#include "engine/scene/DataPaths.h"

namespace dz {

Color UIGraphic::DrawColour() const {
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a};
}

void UIPanel::Reflect(TypeBuilder<UIPanel>& t) {
    DZ_FIELDS(t, color, raycastTarget);
}

Texture* UIImage::LoadedTexture() {
    // An empty loadedPath means the picture came from SetTexture; otherwise the path was cleared
    // and the old picture must not show.
    if (texture.empty())
        return loadedPath.empty() ? loaded.get() : nullptr;
    if (texture != loadedPath) {
        loaded = Texture::Load(DataPath("data/" + texture));
        // Recorded whatever the load returned, so a failed path is not retried on each call.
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
    DZ_FIELDS(t, color, raycastTarget, texture, opacity, fillAmount, fillMethod, fillOrigin);
}

} // namespace dz
