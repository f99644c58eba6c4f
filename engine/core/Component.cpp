/*
 * Handles a component's on/off switch and forwards its routines and delayed calls to the world.
 * Calls by name pass the component along, while calls by handle pass the handle alone. The
 * forwarding goes through owner, so it works only once AddComponent or the world has attached the
 * component, not in a constructor.
 */
#include "engine/core/Component.h"

#include "engine/core/RoutineScheduler.h"
#include "engine/core/World.h"

namespace dz {

// Owner, type, lifecycle flags and routineRefs keep their defaults, so a copy starts unattached
// and not yet created.
Component::Component(const Component& other) : Entity(other), enabledFlag(other.enabledFlag) {}

Component::~Component() = default;

void Component::SetEnabled(bool on) {
    if (enabledFlag == on)
        return;
    enabledFlag = on;
    // Until the component is created on an active object, only the flag changes; AddComponent
    // reads it later to decide on activation.
    if (!owner || !created || !owner->activeInHierarchy() || destroyPending)
        return;
    if (on)
        owner->world().ActivateComponent(*this);
    else
        owner->world().DeactivateComponent(*this);
}

RoutineHandle Component::StartRoutine(Routine routine, std::string_view name) {
    return world().StartRoutine(*this, std::move(routine), name);
}
void Component::StopRoutine(RoutineHandle handle) {
    world().StopRoutine(handle);
}
void Component::StopRoutine(std::string_view name) {
    world().StopRoutines(*this, name);
}
void Component::StopAllRoutines() {
    world().StopAllRoutines(*this);
}

InvokeHandle Component::Invoke(std::function<void()> fn, double delay, double repeat, std::string_view name) {
    return world().Invoke(*this, std::move(fn), delay, repeat, name);
}
void Component::CancelInvoke(InvokeHandle h) {
    world().CancelInvoke(h);
}
void Component::CancelInvoke(std::string_view name) {
    world().CancelInvokes(*this, name);
}
bool Component::IsInvoking(std::string_view name) const {
    return world().IsInvoking(*this, name);
}
bool Component::IsInvoking(InvokeHandle h) const {
    return world().IsInvoking(h);
}

// The handle is dropped and no name is given, so the caller keeps nothing to stop this routine by.
void StartRoutineFromMessage(Component& receiver, Routine r) {
    receiver.StartRoutine(std::move(r));
}

} // namespace dz
