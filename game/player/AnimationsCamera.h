#pragma once
// The camera holder's run and idle view animations, asked for by the player controller.

#include "engine/core/Component.h"

#include <string>

namespace dz {

class Animation;

class AnimationsCamera : public Component {
public:
    std::string camRun = "CameraRun";
    std::string camIdle = "IdleAnimation";

    // One run cycle lasts 0.5 s whatever the clip's length.
    void CameraRunAnim();
    void CameraIdleAnim();

    void OnStart() override;
    static void Reflect(TypeBuilder<AnimationsCamera>& t);

private:
    Animation* Player();
    Ref<Animation> animation;
};

} // namespace dz
