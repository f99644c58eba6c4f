#pragma once
// The engine showcase scene's own small components: a marker that the movement axes (keys, pad
// or the touch joystick) slide over the ground, a sound on a key, and a spinning box.

#include "engine/audio/AudioClipAsset.h"
#include "engine/core/Component.h"
#include "engine/core/Reflection.h"
#include "engine/input/Input.h"

namespace dz {

class UIText;

class ShowcaseMarker : public Component {
public:
    float speed = 4;         // units per second at full deflection
    Ref<GameObject> readout; // a UIText that shows the marker's position
    static void Reflect(TypeBuilder<ShowcaseMarker>& t);
    void OnUpdate() override;
};

class ShowcaseSound : public Component {
public:
    AssetRef<AudioClipAsset> clip; // played at the object on each press
    std::string key = "Space";     // a key name of the input map (touch and pad controls raise keys too)
    static void Reflect(TypeBuilder<ShowcaseSound>& t);
    void OnStart() override;
    void OnUpdate() override;
    void Play();

private:
    InputId keyId;
};

class ShowcaseSpinner : public Component {
public:
    glm::vec3 degreesPerSecond{0, 45, 0};
    static void Reflect(TypeBuilder<ShowcaseSpinner>& t);
    void OnUpdate() override;
};

} // namespace dz
