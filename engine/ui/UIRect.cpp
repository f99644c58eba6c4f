/*
 * Turns anchored rectangles into boxes in canvas units, and those into screen pixels. LayoutCanvas
 * gives the root a box of the screen's size divided by the scale, and LayoutChildren hands box and
 * mapping down the tree, storing both on each UIRect. The setters measure against the parent box
 * and pivot kept from the last pass; they refresh the box, while the screen rectangle waits for
 * the next layout.
 */
#include "engine/ui/UIRect.h"

#include <glm/common.hpp>

#include <cmath>

namespace dz {

float Canvas::ScaleFor(glm::vec2 screen) const {
    if (scaleMode == CanvasScaleMode::ConstantPixelSize)
        return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
    // The negated tests also turn away NaN, which a plain <= 0 would let through to the
    // logarithms.
    if (!(referenceResolution.x > 0) || !(referenceResolution.y > 0) || !(screen.x > 0) || !(screen.y > 0))
        return 1.0f;
    // Blend in log space, so a screen twice as wide and half as high keeps scale 1 at match 0.5.
    float m = std::isfinite(matchWidthOrHeight) ? glm::clamp(matchWidthOrHeight, 0.0f, 1.0f) : 0.5f;
    // At match 0.5 a 1600 x 600 screen against 800 x 600 gives logs 1 and 0, so the scale is
    // 2^0.5, about 1.41.
    float logW = std::log2(screen.x / referenceResolution.x);
    float logH = std::log2(screen.y / referenceResolution.y);
    return std::exp2(logW + (logH - logW) * m);
}

void Canvas::OnEnable() {
    LiveList<Canvas>::Add(this, liveSlot);
}
void Canvas::OnDisable() {
    LiveList<Canvas>::Remove(liveSlot);
}
Canvas::~Canvas() {
    LiveList<Canvas>::Remove(liveSlot);
}

void Canvas::Reflect(TypeBuilder<Canvas>& t) {
    DZ_FIELDS(t, scaleMode, referenceResolution, matchWidthOrHeight, scaleFactor, sortOrder);
}

// With anchors and pivot at 0.5 in an 800 x 600 parent, sizeDelta 100 and position (0, 50), the
// pivot lands at (400, 350) and the corner at (350, 300).
UIBox UIRect::LayoutIn(const UIBox& parent) const {
    glm::vec2 aMin = parent.min + parent.size * anchorMin;
    glm::vec2 aMax = parent.min + parent.size * anchorMax;
    UIBox b;
    b.size = aMax - aMin + sizeDelta;
    glm::vec2 pivotAt = aMin + (aMax - aMin) * pivot + anchoredPosition;
    b.min = pivotAt - b.size * pivot;
    return b;
}

void UIRect::SetSize(glm::vec2 size) {
    if (!std::isfinite(size.x) || !std::isfinite(size.y))
        return;
    // Adding the difference keeps the anchors' share: stretched over 800 units, a size of 700
    // makes sizeDelta -100.
    sizeDelta += size - LayoutIn(parentBox).size;
    box = LayoutIn(parentBox);
}

glm::vec2 UIRect::LocalPosition() const {
    UIBox b = LayoutIn(parentBox);
    return b.min + b.size * pivot - (parentBox.min + parentBox.size * parentPivot);
}

void UIRect::SetLocalPosition(glm::vec2 position) {
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return;
    anchoredPosition += position - LocalPosition();
    box = LayoutIn(parentBox);
}

void UIRect::Reflect(TypeBuilder<UIRect>& t) {
    DZ_FIELDS(t, anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta);
}

namespace {

// A negative scale swaps the corners, so they are sorted again; Contains needs a size that is not
// negative.
UIBox ToScreen(const UIMapping& m, const UIBox& b) {
    glm::vec2 a = m.Apply(b.min), c = m.Apply(b.Max());
    return {glm::min(a, c), glm::abs(c - a)};
}

void LayoutChildren(GameObject& obj, const UIBox& box, const UIMapping& map) {
    for (GameObject* child : obj.children()) {
        UIBox childBox = box;
        UIMapping childMap = map;
        if (Ref<UIRect> r = child->GetComponent<UIRect>()) {
            r->parentBox = box;
            Ref<UIRect> p = obj.GetComponent<UIRect>();
            r->parentPivot = p ? p->pivot : glm::vec2(0.5f);
            childBox = r->LayoutIn(box);
            // Scaling about the pivot also scales everything inside.
            glm::vec3 s3 = child->transform.localScale();
            glm::vec2 k(std::isfinite(s3.x) ? s3.x : 1.0f, std::isfinite(s3.y) ? s3.y : 1.0f);
            glm::vec2 c = childBox.min + childBox.size * r->pivot;
            // Keeps the pivot still: with c = 100, k = 2 and an identity map the offset becomes
            // -100, so 100 stays at 100 and 110 goes to 120.
            childMap.offset = map.offset + map.scale * (c - k * c);
            childMap.scale = map.scale * k;
            r->box = childBox;
            r->toScreen = childMap;
            r->screen = ToScreen(childMap, childBox);
        }
        LayoutChildren(*child, childBox, childMap);
    }
}

} // namespace

void LayoutCanvas(GameObject& root, const Canvas& canvas, glm::vec2 screen) {
    float s = canvas.ScaleFor(screen);
    UIBox box{{0.0f, 0.0f}, screen / s};
    UIMapping map{{0.0f, 0.0f}, {s, s}};
    if (Ref<UIRect> r = root.GetComponent<UIRect>()) {
        r->box = box;
        r->toScreen = map;
        r->screen = ToScreen(map, box);
    }
    LayoutChildren(root, box, map);
}

} // namespace dz
