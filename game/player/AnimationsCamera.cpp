/*
 * Cross-fades the camera holder between a run clip and an idle clip; both requests get the
 * Animation through Player and do nothing when there is none.
 */
#include "game/player/AnimationsCamera.h"

#include "engine/anim/Animation.h"

namespace dz {

void AnimationsCamera::OnStart() {
    animation = GetComponent<Animation>();
}

// Looks again while the cached reference is empty, so a request made before OnStart can still find
// the component.
Animation* AnimationsCamera::Player() {
    if (!animation)
        animation = GetComponent<Animation>();
    return animation.Get();
}

void AnimationsCamera::CameraRunAnim() {
    Animation* anim = Player();
    if (!anim)
        return;
    // A clip of 3 seconds gets speed 6, one of 1 second gets speed 2.
    if (ClipState* s = anim->State(camRun))
        s->speed = s->Length() * 2.0f;
    anim->CrossFade(camRun);
}

void AnimationsCamera::CameraIdleAnim() {
    Animation* anim = Player();
    if (!anim)
        return;
    anim->Stop(camRun);
    anim->CrossFade(camIdle);
}

void AnimationsCamera::Reflect(TypeBuilder<AnimationsCamera>& t) {
    DZ_FIELDS(t, camRun, camIdle);
    t.InternalRef(&AnimationsCamera::animation); // found on first activation
    t.Operation("CameraRunAnim", &AnimationsCamera::CameraRunAnim);
    t.Operation("CameraIdleAnim", &AnimationsCamera::CameraIdleAnim);
}

DZ_REGISTER_COMPONENT(AnimationsCamera)

} // namespace dz
