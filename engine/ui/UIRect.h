#pragma once
// Interface layout: a canvas with a scaler, and rectangles anchored inside their parent's.
//
// Canvas units: origin at the bottom-left of the parent rectangle, Y up, as the designers place
// things ("the crosshair bar at (0, d)" is d above the centre). A layout made at the canvas'
// reference resolution fits any other screen through the scaler.

#include "engine/core/Component.h"
#include "engine/render/LiveList.h"

#include <glm/vec2.hpp>

namespace dz {

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// The root of an interface. Only enabled canvases are drawn and receive pointers; a canvas under
// another canvas is laid out as a full-size child of its parent.
class Canvas : public Component {
public:
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    glm::vec2 referenceResolution{800.0f, 600.0f}; // canvas units at which the layout was made
    float matchWidthOrHeight = 0.5f;               // 0 follows the width, 1 the height, between: both
    float scaleFactor = 1.0f;                      // ConstantPixelSize: pixels per unit
    int sortOrder = 0;                             // higher draws later (on top)

    // Pixels per canvas unit on a screen of that size.
    float ScaleFor(glm::vec2 screen) const;

    static void Reflect(TypeBuilder<Canvas>& t);
    // Enabled canvases of active objects are kept in LiveList<Canvas>, so the interface finds them
    // without walking the scene.
    void OnEnable() override;
    void OnDisable() override;
    ~Canvas() override;
    LiveSlot liveSlot;
};

// A 2D map from a rectangle's space to screen pixels: p ↦ offset + scale · p.
struct UIMapping {
    glm::vec2 offset{0.0f};
    glm::vec2 scale{1.0f};
    glm::vec2 Apply(glm::vec2 p) const { return offset + scale * p; }
};

// Bottom-left corner and size, in whichever space is said.
struct UIBox {
    glm::vec2 min{0.0f};
    glm::vec2 size{0.0f};
    glm::vec2 Max() const { return min + size; }
    glm::vec2 Centre() const { return min + size * 0.5f; }
    bool Contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
};

class UIRect : public Component {
public:
    glm::vec2 anchorMin{0.5f}; // fraction of the parent rectangle, (0, 0) bottom-left
    glm::vec2 anchorMax{0.5f};
    glm::vec2 pivot{0.5f};            // fraction of this rectangle that scaling and position refer to
    glm::vec2 anchoredPosition{0.0f}; // the pivot's offset from the anchors' reference point, units
    glm::vec2 sizeDelta{100.0f};      // size beyond the anchors' span, units (the size when anchors meet)

    // The rectangle in its parent's space, given the parent's rectangle.
    UIBox LayoutIn(const UIBox& parent) const;
    // Size in canvas units, from the last layout; setting it changes sizeDelta so the rectangle
    // gets that size within its anchors.
    glm::vec2 Size() const { return box.size; }
    void SetSize(glm::vec2 size);
    // The pivot's position relative to the parent's pivot, canvas units ("local position");
    // setting it moves anchoredPosition by the difference.
    glm::vec2 LocalPosition() const;
    void SetLocalPosition(glm::vec2 position);

    // Written by the layout pass: this rectangle in its parent's space, and on screen (pixels from
    // the bottom-left) after the scales of every ancestor and its own.
    UIBox box;
    UIBox screen;
    UIMapping toScreen; // maps this rectangle's children's space (the same as `box`'s) to pixels
    UIBox parentBox;    // the parent's rectangle at the last layout
    glm::vec2 parentPivot{0.5f};

    static void Reflect(TypeBuilder<UIRect>& t);
};

// Lays out the tree under `root` (a Canvas' object) for a screen, writing every UIRect's box,
// screen rectangle and mapping. Objects without a UIRect fill their parent.
void LayoutCanvas(GameObject& root, const Canvas& canvas, glm::vec2 screen);

} // namespace dz
