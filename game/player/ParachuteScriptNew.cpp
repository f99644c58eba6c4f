#include "game/player/ParachuteScriptNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/RenderComponents.h"
#include "game/Messages.h"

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
    if (Ref<AudioSource> source = GetComponent<AudioSource>()) {
        source->clip = clip;
        source->Play();
    }
}

void ParachuteScriptNew::TellLevelManager(const GameMessage& message) {
    const TypeInfo* type = TypeRegistry::Get().Find("LevelManager");
    if (!type)
        return;
    GameObject* found = nullptr;
    world().ForEachObject([&](GameObject& o) {
        if (!found && o.activeInHierarchy() && o.GetComponent(*type))
            found = &o;
    });
    if (found)
        Send(message, *found);
}

void ParachuteScriptNew::OnStart() {
    PlayOnOwnSource(open);
    TellLevelManager(msg::PlayerParashotOpen);
    TellLevelManager(msg::OffHelp);
    SetMainFarClip(world(), kDescentFarClip);
    Physics::SetGravity(kWorldGravity);
}

void ParachuteScriptNew::parachuteDestroy() {
    PlayOnOwnSource(detach);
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
