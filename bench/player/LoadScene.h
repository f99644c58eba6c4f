#pragma once
// The load scene of dropzone-bench.

namespace dz::bench {

// `load [--objects 20000] [--runs 5]`: a generated flat level of that many root objects (each a
// box with a renderer) written to a file and loaded through the scene loader, then unloaded;
// prints the median load and unload times.
int RunLoadScene(int argc, char** argv);

} // namespace dz::bench
