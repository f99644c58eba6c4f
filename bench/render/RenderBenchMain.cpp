/*
 * Hands the render scene its arguments without the program's name, so the scene's name comes
 * first.
 */
#include "bench/render/RenderBenchScene.h"

int main(int argc, char** argv) { return dz::bench::RunRenderScene(argc - 1, argv + 1); }
