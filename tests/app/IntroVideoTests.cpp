// The intro flight of a fly level in the real game session (offscreen, and in a window when run
// under Xvfb): the video plays over everything while the game clock stands still and the player
// stays where the scene put him; after its last frame the level goes on and its first statement
// shows. A video that cannot be played is reported in one line and the level goes on at once.
#include "app/GameLoop.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/UIText.h"
#include "engine/video/FullScreenVideo.h"
#include "tests/engine/video/VideoTestClip.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace dz {
namespace {

using nlohmann::json;

const char* kPopupText = "LevelCanvas/MissionPopup/MissionText";

// The mission test level with its first level turned into a fly level playing `video`: the
// player starts high in the sky, as a drop does.
std::string FlyLevelScene(const std::string& video, const std::string& name) {
    std::ifstream in("data/scenes/mission-test.json");
    json scene = json::parse(in);
    for (json& o : scene["objects"]) {
        if (o.value("name", "") == "Player" || o.value("name", "") == "Start")
            o["transform"]["position"][1] = 150.0;
        if (o.value("name", "") != "LevelManager")
            continue;
        o["components"][0]["fields"]["movPath"] = video;
        for (json& level : o["children"])
            if (level.value("name", "") == "Level0")
                for (json& c : level["components"])
                    if (c.value("type", "") == "Levels") {
                        c["fields"]["FlyAnimation"] = true;
                        c["fields"]["Parashot"] = false;
                    }
    }
    const std::string path = test::ScratchDir() + "/" + name + ".json";
    std::ofstream(path) << scene.dump();
    return path;
}

struct IntroVideo : ::testing::Test {
    std::unique_ptr<GameSession> game;

    void Start(const std::string& scene) {
        GameOptions options;
        options.scene = scene;
        if (!std::getenv("DZ_TEST_WINDOW"))
            options.screenshot = test::ScratchDir() + "/unused.png"; // offscreen, fixed 1/60 s frames
        game = std::make_unique<GameSession>(options);
        ASSERT_TRUE(game->Ready()) << game->Error();
    }
    void TearDown() override { game.reset(); }

    GameObject& Player() {
        GameObject* p = game->GetWorld().FindWithTag("Player");
        EXPECT_NE(p, nullptr);
        return *p;
    }
    std::string Statement() {
        GameObject* o = game->GetWorld().FindByPath(kPopupText);
        UIText* text = o ? o->GetComponent<UIText>().Get() : nullptr;
        return text && o->activeInHierarchy() ? text->text : std::string("<hidden>");
    }
    // Steps until the popup shows text or the game clock has run `seconds` (a window's frames
    // can be a few milliseconds or a fifth of a second); the frames taken, -1 if none showed.
    int StepsUntilStatement(double seconds) {
        const double end = Time::GameTime() + seconds;
        for (int f = 0; f < 100000 && Time::GameTime() < end; ++f) {
            game->Step();
            if (Statement() != "<hidden>")
                return f + 1;
        }
        return -1;
    }
};

TEST_F(IntroVideo, TheGameStandsStillWhileItPlaysAndGoesOnAfterIt) {
    test::TestClip clip;
    clip.frames = 8; // 8 frames at 15 a second: 0.53 s
    const std::string video = test::WriteTestClip("intro.mp4", clip);
    LogCapture log(false);
    Start(FlyLevelScene(video, "fly-level"));
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(FullScreenVideo::Playing());
    EXPECT_TRUE(log.Contains("video: playing " + video));
    const double gameTime = Time::GameTime();
    const int64_t frame = Time::FrameCount();
    const glm::vec3 start = Player().transform.position();
    int frames = 0;
    while (FullScreenVideo::Playing() && frames < 600) {
        game->Step();
        ++frames;
        if (FullScreenVideo::Playing()) {
            ASSERT_EQ(Time::GameTime(), gameTime) << "the game clock moved under the video";
            ASSERT_EQ(Time::FrameCount(), frame);
            ASSERT_EQ(Player().transform.position(), start) << "the player moved under the video";
        }
    }
    EXPECT_FALSE(FullScreenVideo::Playing());
    if (!std::getenv("DZ_TEST_WINDOW")) {
        EXPECT_EQ(frames, 32); // offscreen frames are 1/60 s: 0.53 s is 32 of them
    }
    EXPECT_EQ(Time::FrameCount(), frame);
    // Then the level: its objects after 0.3 s, the first statement 2 s after the video.
    const int toStatement = StepsUntilStatement(6.0);
    ASSERT_GT(toStatement, 0) << "no statement after the video";
    EXPECT_EQ(Statement(), "Open your parachute");
    // Offscreen frames are 1/60 s; a window's are real and may be long on a busy machine, so there
    // the statement is only known to come no sooner than 2 s and within a few long frames after.
    const double elapsed = Time::GameTime() - gameTime;
    if (std::getenv("DZ_TEST_WINDOW")) {
        EXPECT_GE(elapsed, 2.0);
        EXPECT_LT(elapsed, 3.5);
    } else {
        EXPECT_NEAR(elapsed, 2.0, 0.1);
    }
    for (const LogCapture::Line& line : log.Lines())
        EXPECT_FALSE(line.level == LogLevel::Error && line.text.starts_with("video")) << line.text;
}

TEST_F(IntroVideo, AVideoThatCannotBePlayedIsReportedOnceAndTheLevelGoesOn) {
    const std::string video = test::ScratchDir() + "/broken-intro.mp4";
    std::ofstream(video) << std::string(3000, '\x42');
    LogCapture log(false);
    Start(FlyLevelScene(video, "broken-fly-level"));
    if (HasFatalFailure())
        return;
    EXPECT_FALSE(FullScreenVideo::Playing());
    const double gameTime = Time::GameTime();
    game->Step();
    EXPECT_GT(Time::GameTime(), gameTime) << "the level waits for a video that never plays";
    ASSERT_GT(StepsUntilStatement(6.0), 0);
    EXPECT_EQ(Statement(), "Open your parachute");
    int lines = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.text.find(video) != std::string::npos) {
            ++lines;
            EXPECT_EQ(line.level, LogLevel::Error) << line.text;
        }
    EXPECT_EQ(lines, 1);
}

} // namespace
} // namespace dz
