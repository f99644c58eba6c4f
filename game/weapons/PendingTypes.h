#pragma once
// The weapons' look-ups of component types that are not written yet, gathered in one place. Each
// finds its type by name in the registry (so nothing here names a C++ type that does not exist)
// and does nothing while the type is missing. When a type lands, its look-up goes: the caller
// keeps a typed field instead.

namespace dz {

class Component;
class GameObject;

namespace pending {

// The gadget controller ("ExplosivesDrop") on `controller`: draws the gadget. False when there
// is none to draw.
bool ActivateGadget(GameObject* controller);
// Puts the gadget away (its "Deactivate" routine), if there is one.
void DeactivateGadget(GameObject* controller);
// The sentry-gun placer ("InstantiateSentryGunNew") on a special item, or null.
Component* SentryPlacer(GameObject& item);

} // namespace pending
} // namespace dz
