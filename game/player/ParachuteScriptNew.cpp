/*
 * Handles the opening and the detaching of a canopy. Starting it plays a sound, notifies the level
 * object and lengthens the main camera's view; the detach message plays the other sound, shortens
 * the view and schedules the removal. Both ends set the same world gravity.
 */
#include "game/player/ParachuteScriptNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"
#include "game/player/PendingTypes.h"

namespace dz {

namespace {
constexpr float kDescentFarClip = 700.0f;
constexpr float kGroundFarClip = 150.0f;
constexpr double kRemoveDelay = 2.5;
const glm::vec3 kWorldGravity(0.0f, -9.81f, 0.0f);

void SetMainFarClip(World& world, float farClip) {
    if (Camera* main = Camera::Main(world))
        main->farClipPlane = farClip;
}
} // namespace

void ParachuteScriptNew::PlayOnOwnSource(const AssetRef<AudioClipAsset>& clip) {
    // The single source is shared, so the detach clip replaces the opening clip. Without a source
    // the canopy is silent but otherwise works.
    if (Ref<AudioSource> source = GetComponent<AudioSource>()) {
        source->clip = clip;
        source->Play();
    }
}

void ParachuteScriptNew::OnStart() {
    PlayOnOwnSource(open);
    // The level's mission hears of the opening; a level without one skips the report.
    if (GameObject* level = pending::LevelManagerObject(world())) {
        Send(msg::PlayerParashotOpen, *level);
        Send(msg::OffHelp, *level);
    }
    SetMainFarClip(world(), kDescentFarClip);
    Physics::SetGravity(kWorldGravity);
}

void ParachuteScriptNew::parachuteDestroy() {
    PlayOnOwnSource(detach);
    // The delay leaves the detach sound time to play, since its source sits on the object being
    // destroyed.
    world().Destroy(gameObject(), kRemoveDelay);
    SetMainFarClip(world(), kGroundFarClip);
    Physics::SetGravity(kWorldGravity);
}

void ParachuteScriptNew::Reflect(TypeBuilder<ParachuteScriptNew>& t) {
    DZ_FIELDS(t, open, detach);
    t.Message(msg::parachuteDestroy, &ParachuteScriptNew::parachuteDestroy);
}

DZ_REGISTER_COMPONENT(ParachuteScriptNew)

} // namespace dz
