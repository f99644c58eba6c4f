/*
 * Resolves a whole shot inside Fire: cast the ray, store the result, lay the tracer, send the
 * damage. What remains is ending the tracer, either by a delayed destroy or, for a reused bullet,
 * by a deadline that OnUpdate watches.
 */
#include "engine/agents/SoldierBullet.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/EffectComponents.h"

namespace dz {

void SoldierBullet::Reflect(TypeBuilder<SoldierBullet>& t) {
    DZ_FIELDS(t, damageMessage, damage, range, tracerTime, reuse, layerMask, hit, hitPoint, struck);
    t.NamesMessage("damageMessage");
}
DZ_REGISTER_COMPONENT(SoldierBullet)

void SoldierBullet::OnCreate() {
    // Interned once here, so changing damageMessage later does not affect this bullet's shots.
    message = damageMessage.empty() ? MessageId{} : InternMessage(damageMessage);
}

void SoldierBullet::Fire(const glm::vec3& origin, const glm::vec3& direction) {
    transform().SetPosition(origin);
    RaycastHit h;
    hit = Physics::Raycast(origin, direction, &h, range, static_cast<uint32_t>(layerMask),
                           TriggerQuery::Ignore);
    // A miss still needs an end for the tracer, so it runs the full range.
    hitPoint = hit ? h.point : origin + direction * range;
    struck = hit ? h.gameObject : Ref<GameObject>();
    if (Ref<LineRenderer> tracer = GetComponent<LineRenderer>()) {
        tracer->SetEnabled(true);
        tracer->SetPositionCount(2);
        tracer->SetPosition(0, origin);
        tracer->SetPosition(1, hitPoint);
    }
    if (hit && message && h.gameObject)
        SendMessage(*h.gameObject, message, MessageArg(damage), Delivery::Upward, Receiver::Optional);
    if (reuse)
        tracerOff = Time::GameTime() + tracerTime;
    else
        world().Destroy(gameObject(), tracerTime);
}

void SoldierBullet::OnUpdate() {
    // A negative tracerOff means no tracer is waiting to end. Firing again before the deadline
    // simply moves it later.
    if (tracerOff >= 0 && Time::GameTime() >= tracerOff) {
        tracerOff = -1;
        if (Ref<LineRenderer> tracer = GetComponent<LineRenderer>())
            tracer->SetEnabled(false);
    }
}

} // namespace dz
