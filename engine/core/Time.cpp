/*
 * Gives static access to the one shared Clock. The getters read its fields directly, and the
 * setters check the time scale and physics step before storing them; none of these functions moves
 * time forward.
 */
#include "engine/core/Time.h"

#include "engine/core/Log.h"

#include <cmath>
#include <string>

namespace dz {

Clock& EngineClock() {
    static Clock clock;
    return clock;
}

float Time::DeltaTime() {
    const Clock& c = EngineClock();
    // Code shared by frame and physics-step calls can thus use one function for both.
    return c.inFixedStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::UnscaledDeltaTime() {
    return EngineClock().unscaledDeltaTime;
}
double Time::GameTime() {
    return EngineClock().gameTime;
}
double Time::UnscaledTime() {
    return EngineClock().unscaledTime;
}
double Time::RealTime() {
    return EngineClock().realTime;
}
float Time::TimeScale() {
    return EngineClock().timeScale;
}
void Time::SetTimeScale(float scale) {
    // The finite test is needed besides the comparison, since NaN < 0 is false. A refused value
    // leaves the former scale in place.
    if (!std::isfinite(scale) || scale < 0) {
        Log::Error("time scale " + std::to_string(scale) + " refused: it must be a finite number >= 0");
        return;
    }
    EngineClock().timeScale = scale;
}
int64_t Time::FrameCount() {
    // The counter starts at -1, which is reported as 0.
    return EngineClock().frameCount < 0 ? 0 : EngineClock().frameCount;
}
float Time::FixedDeltaTime() {
    return EngineClock().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0001f) {
        Log::Error("physics step " + std::to_string(seconds) + " s refused: it must be at least 0.0001 s");
        return;
    }
    EngineClock().fixedDeltaTime = seconds;
}
float Time::MaximumDeltaTime() {
    return EngineClock().maximumDeltaTime;
}
bool Time::InFixedStep() {
    return EngineClock().inFixedStep;
}
int Time::TargetFrameRate() {
    return EngineClock().targetFrameRate;
}
void Time::SetTargetFrameRate(int fps) {
    EngineClock().targetFrameRate = fps;
}

} // namespace dz
