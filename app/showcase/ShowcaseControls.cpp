/*
 * Moves, sounds and spins the showcase's objects from per-frame updates. Input axes are read
 * straight in the update, while the sound's key name is first turned into an id at start and then
 * polled. The registrations at the end cover the three component types.
 */
#include "app/showcase/ShowcaseControls.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/NumberText.h"
#include "engine/ui/UIText.h"

namespace dz {

void ShowcaseMarker::Reflect(TypeBuilder<ShowcaseMarker>& t) {
    t.Field("speed", &ShowcaseMarker::speed).Field("readout", &ShowcaseMarker::readout);
}

void ShowcaseMarker::OnUpdate() {
    static const InputId horizontal("Horizontal"), vertical("Vertical");
    const glm::vec3 move(Input::GetAxis(horizontal), 0, Input::GetAxis(vertical));
    // Without input the readout keeps its old text; it is rewritten only on frames that move the
    // marker.
    if (move.x == 0 && move.z == 0)
        return;
    transform().Translate(move * speed * Time::DeltaTime(), false);
    if (GameObject* r = readout.Get())
        if (auto text = r->GetComponent<UIText>()) {
            const glm::vec3 p = transform().position();
            // Rounds to one decimal: 3.14 becomes 31.4, then 31, then 3.1.
            text->text = "marker <b>" + FormatNumberForDisplay(std::round(p.x * 10) / 10) + ", " +
                         FormatNumberForDisplay(std::round(p.z * 10) / 10) + "</b>";
        }
}

void ShowcaseSound::Reflect(TypeBuilder<ShowcaseSound>& t) {
    t.Field("clip", &ShowcaseSound::clip).Field("key", &ShowcaseSound::key);
    t.Message("Play", &ShowcaseSound::Play);
}

void ShowcaseSound::OnStart() {
    // Resolved once, so a later change to key does not alter what OnUpdate polls.
    keyId = InputId(key);
}

void ShowcaseSound::OnUpdate() {
    if (Input::GetKeyDown(keyId))
        Play();
}

void ShowcaseSound::Play() {
    PlayClipAtPoint(world(), clip, transform().position(), 1.0f, Time::TimeScale());
}

void ShowcaseSpinner::Reflect(TypeBuilder<ShowcaseSpinner>& t) {
    DZ_FIELDS(t, degreesPerSecond);
}

void ShowcaseSpinner::OnUpdate() {
    // Scaling by frame time keeps the speed independent of frame rate: the default 45 degrees a
    // second completes a turn in 8 s.
    transform().Rotate(degreesPerSecond * Time::DeltaTime());
}

DZ_REGISTER_COMPONENT(ShowcaseMarker)
DZ_REGISTER_COMPONENT(ShowcaseSound)
DZ_REGISTER_COMPONENT(ShowcaseSpinner)

} // namespace dz
