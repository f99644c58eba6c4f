#pragma once
// The game clock. Engine-wide: it survives scene loads.

#include <cstdint>

namespace dz {

class Time {
public:
    // Scaled frame time; inside a physics-step call it reads the fixed step.
    static float DeltaTime();
    static float UnscaledDeltaTime();
    static double GameTime(); // sum of frame times since the start, double precision
    static double UnscaledTime();
    static double RealTime(); // real seconds since the start
    static float TimeScale();
    static void SetTimeScale(float scale); // negative and non-finite values are refused
    static int64_t FrameCount();           // counts from 0
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float MaximumDeltaTime();
    static bool InFixedStep();
    static int TargetFrameRate();
    static void SetTargetFrameRate(int fps);
};

struct Clock {
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    double gameTime = 0;
    double gameTimeCompensation = 0; // Kahan summation: fixed frame times add up exactly
    double deltaTimeExact = 0;       // the scaled frame time before rounding to float
    double unscaledTime = 0;
    double realTime = 0;
    float timeScale = 1;
    int64_t frameCount = -1;
    float fixedDeltaTime = 0.02f;
    float maximumDeltaTime = 1.0f / 3.0f;
    double fixedAccumulator = 0;
    bool inFixedStep = false;
    int targetFrameRate = -1;
};

// The engine's one clock.
Clock& EngineClock();

} // namespace dz
