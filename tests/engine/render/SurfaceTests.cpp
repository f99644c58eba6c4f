// Surfaces and the picture's size: textures laid on faces at their scale in metres, the
// generated textures, and the render scale (3D at a fraction, the interface at full size).

#include "tests/engine/render/RenderTestUtil.h"

#include "engine/core/Log.h"
#include "engine/render/TextureGen.h"
#include "engine/scene/DataPaths.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dz::test {
namespace {

glm::mat4 Place(const glm::vec3& p, const glm::vec3& scale) {
    return glm::scale(glm::translate(glm::mat4(1.0f), p), scale);
}

using RenderSurfaces = OffscreenRenderTest;

// A 2 × 1 texture (red | blue, nearest) at 2 m a repeat: on the face of a wall each metre is
// one colour, red from 0 to 1 m, blue from 1 to 2 m, whatever the wall's size, and the mesh's
// own UVs would have stretched it over the whole face.
TEST_F(RenderSurfaces, ATextureTilesAtItsScaleInMetresOnAnySize) {
    auto tex =
        Texture::FromPixels(2, 1, TextureFormat::Rgba8, {255, 0, 0, 255, 0, 0, 255, 255}, false, false);
    Material wall;
    wall.colour = {1, 1, 1, 1};
    wall.unlit = true;
    wall.texture = tex;
    wall.textureScale = 2.0f;
    CameraView cam;
    cam.aspect = 1;
    const glm::vec4 red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    struct Case {
        float x; // metres along the face
        glm::vec4 colour;
    };
    const Case cases[] = {{0.5f, red}, {1.5f, blue}, {2.5f, red}, {-0.5f, blue}, {-1.5f, red}};
    for (float width : {8.0f, 6.0f}) {
        SCOPED_TRACE("wall " + std::to_string(width) + " m wide");
        RenderList list;
        list.environment = FlatEnvironment({0, 0, 0});
        list.meshes.push_back(
            {Mesh::Primitive(PrimitiveType::Box).get(), &wall, Place({0, 0, 5}, {width, 4, 0.1f}), 0});
        RenderFrame(list, std::span(&cam, 1));
        for (const Case& c : cases) {
            EXPECT_TRUE(Near(AtWorld(cam, {c.x, 0.3f, 4.95f}), c.colour)) << "at " << c.x << " m";
        }
    }
    // Scale 0 keeps the mesh's UVs: one repeat over the face, red on its left half.
    wall.textureScale = 0.0f;
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 0});
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Box).get(), &wall, Place({0, 0, 5}, {8, 4, 0.1f}), 0});
    RenderFrame(list, std::span(&cam, 1));
    EXPECT_TRUE(Near(AtWorld(cam, {-1.5f, 0.3f, 4.95f}), red));
    EXPECT_TRUE(Near(AtWorld(cam, {-0.5f, 0.3f, 4.95f}), red));
}

// Every named texture is made at 256 × 256; unknown names make nothing, so the loader falls back
// to image files.
TEST(GeneratedTextures, EveryNameIsMadeAndOthersAreLeftToFiles) {
    ASSERT_GE(GeneratedTextureNames().size(), 15u);
    for (const char* name : GeneratedTextureNames()) {
        SCOPED_TRACE(name);
        const auto a = GenerateTexture(name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Width(), 256);
        EXPECT_EQ(a->Height(), 256);
    }
    EXPECT_EQ(GenerateTexture("no such texture"), nullptr);
}

// The build writes every texture into generated/textures, and those files are what the
// patterns make now (a stale file would show an old look). A load reads a file when there is one;
// one of the wrong size is named and the texture made instead, as it is with no file.
TEST(GeneratedTextures, TheBuildsFilesAreReadAndABadOneIsMadeHere) {
    const size_t bytes = static_cast<size_t>(GeneratedTextureSize()) * GeneratedTextureSize() * 4;
    for (const char* name : GeneratedTextureNames()) {
        SCOPED_TRACE(name);
        std::ifstream in(GeneratedRoot() + "/textures/" + name + ".rgba", std::ios::binary);
        ASSERT_TRUE(in) << "the build made no file in " << GeneratedRoot();
        const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
        EXPECT_TRUE(file == MakeTexturePixels(name));
    }

    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "dz-texture-files";
    std::filesystem::create_directories(folder);
    const auto write = [&](const char* name, std::vector<uint8_t> pixels) {
        std::ofstream(folder / (std::string(name) + ".rgba"), std::ios::binary)
            .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    };
    write("brick", std::vector<uint8_t>(bytes, 7));
    write("sand", std::vector<uint8_t>(bytes - 4, 7));
    std::filesystem::remove(folder / "grass.rgba");
    EXPECT_TRUE(GenerateTexture("brick", folder.string())->EditPixels() == std::vector<uint8_t>(bytes, 7));
    {
        LogCapture log;
        EXPECT_TRUE(GenerateTexture("sand", folder.string())->EditPixels() == MakeTexturePixels("sand"));
        EXPECT_TRUE(log.Contains("sand.rgba")) << "names the file";
    }
    EXPECT_TRUE(GenerateTexture("grass", folder.string())->EditPixels() == MakeTexturePixels("grass"));
    EXPECT_EQ(GenerateTexture("no such texture", folder.string()), nullptr);
    std::filesystem::remove_all(folder);
}

// Render scale 0.5: the 3D scene is drawn at 80 × 60 and enlarged, so a checker of one-pixel
// squares laid in 3D can no longer alternate pixel by pixel; a one-pixel interface line is
// still exactly one pixel wide.
TEST_F(RenderSurfaces, RenderScaleChangesThe3DResolutionAndNotTheInterfaces) {
    auto checker = Texture::FromPixels(2, 2, TextureFormat::Rgba8,
                                       {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255, 255},
                                       false, false);
    Material board;
    board.colour = {1, 1, 1, 1};
    board.unlit = true;
    board.texture = checker;
    // A quad filling the view at 1 m: the view is 2 tan 30° = 1.155 m tall over 120 pixels,
    // so two texels a pixel needs the texture to repeat 60 times over 1.155 m.
    CameraView cam;
    RenderList list;
    list.environment = FlatEnvironment({0, 0, 0});
    const float h = 2.0f * std::tan(glm::radians(30.0f)), w = h * kWidth / kHeight;
    board.tiling = {kWidth / 2.0f, kHeight / 2.0f};
    list.meshes.push_back(
        {Mesh::Primitive(PrimitiveType::Quad).get(), &board, Place({0, 0, 1}, {w, h, 1}), 0});
    Canvas2D canvas;
    const auto changes = [&] {
        int n = 0;
        for (int y = 20; y < 100; ++y) {
            for (int x = 10; x < 150; ++x) {
                n += std::abs(At(x, y).r - At(x + 1, y).r) > 0.5f ? 1 : 0;
            }
        }
        return n;
    };
    const auto frame = [&](float scale) {
        renderer->Settings().renderScale = scale;
        canvas.Begin(kWidth, kHeight);
        canvas.DrawRect({33, 0, 1, kHeight}, {1, 0, 0, 1});
        RenderFrame(list, std::span(&cam, 1), &canvas);
    };
    frame(1.0f);
    EXPECT_EQ(renderer->Stats().sceneSize, glm::ivec2(kWidth, kHeight));
    const int full = changes();
    EXPECT_GT(full, 140 * 80 * 8 / 10); // nearly every neighbour differs
    frame(0.5f);
    EXPECT_EQ(renderer->Stats().sceneSize, glm::ivec2(kWidth / 2, kHeight / 2));
    EXPECT_LT(changes(), full / 2);
    // The interface line: exactly column 33, full red, its neighbours are the scene's.
    for (int y : {5, 60, 110}) {
        EXPECT_TRUE(Near(At(33, y), {1, 0, 0, 1}));
        EXPECT_FALSE(Near(At(32, y), {1, 0, 0, 1}, 0.1f));
        EXPECT_FALSE(Near(At(34, y), {1, 0, 0, 1}, 0.1f));
    }
    // The anti-aliasing choice goes through the same scaled target even at full size.
    renderer->Settings().antiAliasing = AntiAliasing::Fxaa;
    frame(1.0f);
    EXPECT_EQ(renderer->Stats().sceneSize, glm::ivec2(kWidth, kHeight));
    EXPECT_TRUE(Near(At(33, 60), {1, 0, 0, 1}));
}

} // namespace
} // namespace dz::test
