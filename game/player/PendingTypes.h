#pragma once
// The player's look-ups of component types that are not written yet, gathered in one place. Each
// finds its type by name in the registry (so nothing here names a C++ type that does not exist)
// and answers nothing while the type is missing. When a type lands, its look-up goes: the caller
// keeps a typed field instead (set in the scene data, or found once at first activation).

namespace dz {

class Component;
class GameObject;
class World;

namespace pending {

// The ladder component ("LadderUse") on the player object.
Component* LadderUse(GameObject& player);

// The first active object carrying the level's "LevelManager".
GameObject* LevelManagerObject(World& world);

} // namespace pending
} // namespace dz
