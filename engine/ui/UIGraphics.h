#pragma once
// What an interface element shows: a panel (flat colour), an image (colour, texture, opacity,
// fill amount) and text (UIText.h). Graphics with raycastTarget catch pointers in draw order.

#include "engine/core/Component.h"
#include "engine/core/Value.h"

#include <memory>
#include <string>

namespace dz {

class Texture;

class UIGraphic : public Component {
public:
    Color color;               // RGBA 0..1; alpha is the opacity
    bool raycastTarget = true; // catches pointers (and so hides what lies under it)

    // The colour drawn, with any tint a control puts on it (a pressed button darkens).
    Color DrawColour() const;
    Color tint; // set by controls; not saved
};

// A flat coloured rectangle: backgrounds and panels.
class UIPanel : public UIGraphic {
public:
    static void Reflect(TypeBuilder<UIPanel>& t);
};

enum class FillMethod { Horizontal, Vertical };

class UIImage : public UIGraphic {
public:
    // Path of the picture under data/ ("textures/crosshair.png"); empty: a flat colour.
    std::string texture;
    // Multiplies the colour's alpha; clamped to 0..1 when drawn, so opacity = alpha − 1 (which
    // may go below 0) just hides the image.
    float opacity = 1.0f;
    // The drawn part, 0..1 from fillOrigin along fillMethod (health bars, meters).
    float fillAmount = 1.0f;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0; // 0 left / bottom, 1 right / top

    // The loaded picture (null for none), loaded on first use and again when `texture` changes.
    Texture* LoadedTexture();
    // Sets a picture made at run time (the skill icons); `texture` is cleared.
    void SetTexture(std::shared_ptr<Texture> picture);

    static void Reflect(TypeBuilder<UIImage>& t);

private:
    std::shared_ptr<Texture> loaded;
    std::string loadedPath;
};

} // namespace dz
