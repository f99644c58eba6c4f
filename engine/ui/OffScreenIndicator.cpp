/*
 * Keeps a list of targets, each with its own clone of an arrow, and on every late update hides
 * that clone or places it near the screen edge. BuildTargets refills the list from the scene,
 * while AddIndicator and RemoveIndicator change single entries. Targets and arrows are held as
 * Refs and tested before use, so an entry whose target no longer resolves stays listed with its
 * arrow hidden until the list is cleared. Dropping an entry also destroys its clone.
 */
#include "engine/ui/OffScreenIndicator.h"
#include "engine/core/World.h"

#include "engine/render/RenderComponents.h"
#include "engine/render/Screen.h"
#include "engine/ui/UIRect.h"

#include <algorithm>
#include <cmath>

namespace dz {

void OffScreenIndicator::OnStart() {
    for (Ref<GameObject>& a : arrows) {
        if (a) {
            a->SetActive(false);
        }
    }
    if (buildOnStart) {
        BuildTargets();
    }
}

void OffScreenIndicator::BuildTargets() {
    RemoveAll();
    std::vector<OffScreenTarget*> found;
    world().FindComponents<OffScreenTarget>(found);
    for (OffScreenTarget* t : found) {
        AddIndicator(t->gameObject(), t->kind);
    }
}

void OffScreenIndicator::AddIndicator(GameObject& target, int kind) {
    // An object has at most one entry. The same kind again keeps the entry and its arrow; a new
    // kind destroys the old clone and appends a fresh entry, so the target moves to the end of the
    // list.
    auto it = std::find_if(targets.begin(), targets.end(),
                           [&](const Target& t) { return t.target.Get() == &target; });
    if (it != targets.end()) {
        if (it->kind == kind) {
            return;
        }
        if (it->arrow) {
            world().Destroy(*it->arrow);
        }
        targets.erase(it);
    }
    Target t;
    t.target = Ref<GameObject>(&target);
    t.kind = kind;
    // A kind without an arrow still gets an entry: with two arrows, kind 2 or -1 is counted and
    // found by Has, but OnLateUpdate skips it.
    if (kind >= 0 && static_cast<size_t>(kind) < arrows.size() && arrows[static_cast<size_t>(kind)]) {
        GameObject& original = *arrows[static_cast<size_t>(kind)];
        GameObject& copy = world().Instantiate(original, &gameObject());
        copy.SetActive(false);
        t.arrow = Ref<GameObject>(&copy);
    }
    targets.push_back(t);
}

void OffScreenIndicator::RemoveIndicator(const Transform& target) {
    for (size_t i = 0; i < targets.size(); ++i) {
        if (targets[i].target && &targets[i].target->transform == &target) {
            if (targets[i].arrow) {
                world().Destroy(*targets[i].arrow);
            }
            // Erasing shifts the later entries, so the loop must not go on with its index; with
            // one entry per object there is nothing more to find.
            targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void OffScreenIndicator::RemoveAll() {
    for (Target& t : targets) {
        if (t.arrow) {
            world().Destroy(*t.arrow);
        }
    }
    targets.clear();
}

bool OffScreenIndicator::Has(const Transform& target) const {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const Target& t) { return t.target && &t.target->transform == &target; });
}

void OffScreenIndicator::OnLateUpdate() {
    Camera* cam = Camera::Main(world());
    const glm::vec2 screen(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()));
    const UIRect* own = GetComponent<UIRect>().Get();
    for (Target& t : targets) {
        GameObject* arrow = t.arrow.Get();
        if (!arrow) {
            continue;
        }
        GameObject* target = t.target.Get();
        UIRect* rect = arrow->GetComponent<UIRect>().Get();
        if (!target || !target->activeInHierarchy() || !cam || !rect || screen.x <= 0 || screen.y <= 0) {
            arrow->SetActive(false);
            continue;
        }
        glm::vec3 p = cam->WorldToScreenPoint(target->transform.position());
        const glm::vec2 centre = screen * 0.5f;
        glm::vec2 d = glm::vec2(p) - centre;
        const bool behind = p.z <= 0.0f;
        if (behind) {
            d = -d; // a point behind the view projects mirrored
        }
        // A mirrored point can fall within the screen bounds, so a target behind the view has to
        // be excluded explicitly or its arrow would be hidden.
        const bool inside = !behind && p.x >= 0 && p.y >= 0 && p.x <= screen.x && p.y <= screen.y;
        if (inside) {
            arrow->SetActive(false);
            continue;
        }
        // Pin to the edge along the direction from the centre, keeping the margin.
        const float scale = own && own->screen.size.x > 0 ? own->box.size.x / own->screen.size.x : 1.0f;
        // scale is canvas units per screen pixel, taken from the indicator's own rect, or 1
        // without a usable one. A box 960 wide covering 1920 pixels gives 0.5, so a margin of 28
        // units becomes 56 pixels.
        const float margin = edgeMargin / std::max(scale, 1e-4f);
        // The floor of 1 keeps both halves positive when the margin exceeds half the screen; a
        // negative half would throw the arrow to the opposite side.
        const glm::vec2 half = glm::max(centre - glm::vec2(margin), glm::vec2(1.0f));
        // Only a target behind the view gets here with no direction, as a visible one at the
        // centre was handled as inside; a fixed direction stands in.
        if (glm::length(d) < 1e-4f) {
            d = {0.0f, -1.0f};
        }
        // The smaller ratio belongs to the border reached first. On a 1920x1080 screen with a 56
        // pixel margin, half is (904, 484); d = (1808, 242) gives ratios 0.5 and 2, so edge is
        // (904, 121), which a scale of 0.5 turns into (452, 60.5) canvas units.
        const float k =
            std::min(half.x / std::max(std::fabs(d.x), 1e-4f), half.y / std::max(std::fabs(d.y), 1e-4f));
        const glm::vec2 edge = d * k; // pixels from the centre
        rect->anchorMin = rect->anchorMax = {0.5f, 0.5f};
        rect->anchoredPosition = edge * scale;
        arrow->SetActive(true);
    }
}

void OffScreenIndicator::Reflect(TypeBuilder<OffScreenIndicator>& t) {
    t.Field("arrows", &OffScreenIndicator::arrows);
    t.Field("edgeMargin", &OffScreenIndicator::edgeMargin);
    t.Field("buildOnStart", &OffScreenIndicator::buildOnStart);
    t.Readout<int>("targetCount",
                   [](const OffScreenIndicator& o) { return static_cast<int>(o.targets.size()); });
    t.Operation("BuildTargets", &OffScreenIndicator::BuildTargets);
    t.Operation("AddIndicator", &OffScreenIndicator::AddIndicatorByRef);
    t.Operation("RemoveIndicator", &OffScreenIndicator::RemoveIndicatorByRef);
    t.Operation("RemoveAll", &OffScreenIndicator::RemoveAll);
}

// An empty Ref is ignored, since AddIndicator needs a real object.
void OffScreenIndicator::AddIndicatorByRef(Ref<GameObject> target, int kind) {
    if (GameObject* o = target.Get())
        AddIndicator(*o, kind);
}

void OffScreenIndicator::RemoveIndicatorByRef(Ref<GameObject> target) {
    if (GameObject* o = target.Get())
        RemoveIndicator(o->transform);
}

void OffScreenTarget::Reflect(TypeBuilder<OffScreenTarget>& t) {
    t.Field("kind", &OffScreenTarget::kind);
}

DZ_REGISTER_COMPONENT(OffScreenIndicator)
DZ_REGISTER_COMPONENT(OffScreenTarget)

} // namespace dz
