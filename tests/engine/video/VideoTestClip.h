#pragma once
// Short clips made with the engine's own encoder, for the video tests: every frame says which
// it is by its grey level, so a test can tell the frame on screen from its pixels.

#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dz::test {

struct TestClip {
    int width = 96;
    int height = 72;
    int frameRate = 15;
    int frames = 30;
    bool audio = false;
    // The picture of frame n; the default is a flat grey that rises frame by frame.
    std::function<glm::vec4(int frame, int x, int y)> pixel;
};

// Grey level of frame n in the default picture (0..1).
float FrameGrey(int frame);

// Writes the clip; fails the calling test on an encoder error. Returns the file's path.
std::string WriteTestClip(const std::string& name, const TestClip& clip);

// A scratch folder for the test run's files.
std::string ScratchDir();

} // namespace dz::test
