#pragma once
// The helicopter's hit points. At 200 or less it burns (smoke, controls gone for good) down to 0
// in ten seconds at most; at 0 it is destroyed: the pilot is put out, the wreck is shown and blown
// up, the helicopter is removed and the mission fails. RotorHitNew is the rotor striking
// something: 100 damage, but never the last 100.

#include "engine/core/Asset.h"
#include "engine/core/Component.h"

namespace dz {

class HelicopterControllerNew;
class UseHelicopterScript;

class HelicopterHealthNew : public Component {
public:
    float maximumHitPoints = 1000.0f; // not read
    float hitPoints = 1000.0f;
    Ref<GameObject> deadReplacement; // the wreck, inactive until the destruction
    float gotHitTimer = 0.0f;        // carried; not read
    Ref<GameObject> explosion;       // carried; not read
    Ref<GameObject> particle;        // smoke with its own audio source
    Ref<HelicopterControllerNew> controllScript;

private:
    bool callFunction = false;

public:
    Ref<UseHelicopterScript> vScript;

    void ApplyDamage(float damage);
    void Detonate();
    bool Destroyed() const { return callFunction; }

    void OnUpdate() override;
    static void Reflect(TypeBuilder<HelicopterHealthNew>& t);
};

class RotorHitNew : public Component {
public:
    AssetRef<Template> hitTemplate;
    Ref<HelicopterHealthNew> hhp;

    void OnTriggerEnter(Collider& other) override;
    static void Reflect(TypeBuilder<RotorHitNew>& t);
};

} // namespace dz
