#pragma once
// The enemies' look-ups of component types that are not written yet, gathered in one place. Each
// answers nothing while the type is missing. When a type lands, its look-up goes: the caller keeps
// a typed field instead (found once at first activation).

namespace dz {

class Component;
class GameObject;

namespace pending {

// The wave spawner ("SpawnerWithVawesNew") on the score object: the component there that receives
// RecountEnemiesInGame, so whichever type takes that report is found without naming it.
Component* WaveSpawner(GameObject& scoreObject);

} // namespace pending
} // namespace dz
