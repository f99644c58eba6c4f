/*
 * Looks up components by their registered type name and sends them messages by name, so a null
 * object, an unregistered type and an object without the component all end in the same quiet null.
 */
#include "game/weapons/PendingTypes.h"

#include "engine/core/Component.h"
#include "engine/core/Message.h"

namespace dz::pending {

namespace {
Component* Find(GameObject* o, const char* type) {
    const TypeInfo* info = o ? TypeRegistry::Get().Find(type) : nullptr;
    return info ? o->GetComponent(*info) : nullptr;
}
} // namespace

bool ActivateGadget(GameObject* controller) {
    if (!Find(controller, "ExplosivesDrop"))
        return false;
    SendMessage(*controller, "ActivateGadget", {}, Delivery::ToObject, Receiver::Optional);
    // True means the component was found; whether anything handled the message is not reported.
    return true;
}

void DeactivateGadget(GameObject* controller) {
    if (Find(controller, "ExplosivesDrop"))
        SendMessage(*controller, "Deactivate", {}, Delivery::ToObject, Receiver::Optional);
}

Component* SentryPlacer(GameObject& item) {
    return Find(&item, "InstantiateSentryGunNew");
}

} // namespace dz::pending
