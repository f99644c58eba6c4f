#pragma once
// The navigation and animation scenes of dropzone-bench; each prints one JSON line and returns
// the process exit code.

namespace dz::bench {

// `followers [--n 200] [--frames 600]`: path followers on character movers chasing a moving
// target, re-planning every 0.5 s spread over the frames.
int RunFollowersScene(int argc, char** argv);
// `navbake [--runs 5]`: the bake of a 200 x 200 m level with 300 obstacles at a 0.3 m cell.
int RunNavBakeScene(int argc, char** argv);
// `clips [--n 500] [--frames 600]`: clip players sampled every frame.
int RunClipsScene(int argc, char** argv);

} // namespace dz::bench
