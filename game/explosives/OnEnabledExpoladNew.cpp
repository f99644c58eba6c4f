/*
 * Runs the wreck's explosion as one timed routine, started by the Enable message. The sound and
 * the first blast come at once; after a tenth of a second the parts get their low drag, the second
 * effect appears and the removal is scheduled. A sound or template that is missing is skipped
 * without stopping the rest.
 */
#include "game/explosives/OnEnabledExpoladNew.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/Messages.h"

namespace dz {

Routine OnEnabledExpoladNew::Enable() {
    const glm::vec3 p = transform().position();
    if (AudioSource* a = PlayClipAtPoint(world(), explSound, p, 1.0f, Time::TimeScale())) {
        a->maxDistance = 1000.0f;
    }
    if (const Template* t = explosion.Get()) {
        world().Instantiate(t, p + glm::vec3(0, 5, 0), transform().rotation());
    }
    co_await WaitSeconds{0.1};
    for (Ref<Rigidbody>& rb : rigidb) {
        // Parts may be unset or already destroyed.
        if (rb) {
            rb->drag = 0.1f;
        }
    }
    if (const Template* t = explosion2.Get()) {
        // The position is read again, since the wreck may have moved during the wait.
        world().Instantiate(t, transform().position(), transform().rotation());
    }
    // Counted from here, so the default of 10 removes the wreck about 10.1 s after Enable.
    world().Destroy(gameObject(), destryAfter);
}

void OnEnabledExpoladNew::Reflect(TypeBuilder<OnEnabledExpoladNew>& t) {
    t.Field("explosion", &OnEnabledExpoladNew::explosion);
    t.Field("explosion2", &OnEnabledExpoladNew::explosion2);
    t.Field("destryAfter", &OnEnabledExpoladNew::destryAfter);
    t.Field("explSound", &OnEnabledExpoladNew::explSound);
    t.Field("rigidb", &OnEnabledExpoladNew::rigidb);
    t.Message(msg::Enable, &OnEnabledExpoladNew::Enable);
}

DZ_REGISTER_COMPONENT(OnEnabledExpoladNew)

} // namespace dz
