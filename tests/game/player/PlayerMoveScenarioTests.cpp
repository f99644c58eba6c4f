// Movement scenarios in the training level, run through the real scenario runner. Every expected
// number is worked by hand from the controller's rules; the comment beside each says how.
// Defaults used throughout: frame time 1/60 s, walkSpeed 4, runSpeed 7, crouchSpeed 2,
// jumpSpeed 6, baseGravity 24, thresholds 10 (standing) and 5 (prone), 5 points per unit.

#include "tests/game/player/ScenarioLines.h"

#include <cmath>

namespace dz::test {
namespace {

constexpr float kDt = 1.0f / 60.0f;
const std::string kPC = "PlayerController";
const std::string kHC = "HealthControllerPlayer";
const std::string kCam = "Player/MouseControl/kickGO/CameraHolder/MainCamera";

// A landing evaluated from an airborne record set just before a grounded frame (highestPoint H,
// last airborne height 0), so each fall is exactly H units.
TEST(PlayerFall, ThresholdsAtAboveAndBelowStandingAndProne) {
    ScenarioOutput out = RunPlayerScenario("fall_thresholds.json");
    struct Case {
        int frame;
        float fall;
        float hitPoints; // after the landing; regeneration is off
    };
    const Case cases[] = {
        {10, 10.0f, 200.0f}, // exactly the threshold: no damage and no landing effect
        {20, 10.5f, 148.0f}, // above: trunc(5 x 10.5) = 52 points
        {30, 9.9f, 148.0f},  // below and above 0.1: a soft landing, no damage
        {40, 0.1f, 148.0f},  // 0.1 or less: nothing at all
        {50, 12.0f, 88.0f},  // 12 units cost 5 x 12 = 60
        {70, 5.0f, 88.0f},   // prone from frame 55: exactly the prone threshold
        {80, 6.0f, 58.0f},   // prone: 6 units cost 30
        {90, 4.5f, 58.0f},   // prone below the threshold: the prone soft landing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("fall of " + std::to_string(c.fall));
        EXPECT_FLOAT_EQ(out.Number(c.frame, "Player", kPC, "fallDistance"), c.fall);
        EXPECT_FLOAT_EQ(out.Number(c.frame, "Player", kHC, "hitPoints"), c.hitPoints);
        EXPECT_EQ(out.Probe(c.frame, "Player", kPC, "falling"), false);
    }
    // Hurting falls play the fall sound; soft landings the feet (volume 0.1) or body (0.8) sound.
    using Sounds = std::vector<std::pair<int, float>>;
    EXPECT_EQ(out.Sounds("fall_damage"), (Sounds{{20, 1.0f}, {50, 1.0f}, {80, 1.0f}}));
    EXPECT_EQ(out.Sounds("land"), (Sounds{{30, 0.1f}}));
    EXPECT_EQ(out.Sounds("land_body"), (Sounds{{90, 0.8f}}));
}

// Walking off the +z edge of the 12-unit ledge. The measured fall is shorter than the ledge:
// the top is taken on the first airborne frame, already below the ledge by the grounded push
// (0.75 x 4 = 3 u/s) plus gravity of the first frames, and the bottom on the last airborne frame,
// up to one frame of fall (about sqrt(2 x 24 x 12) / 60 = 0.4) above the ground. So it lies in
// (11.5, 12] and costs trunc(5 x fall) (58 points for the 11.73 measured when this was written).
TEST(PlayerFall, RealDropFromTheTwelveUnitLedge) {
    ScenarioOutput out = RunPlayerScenario("tower_drop_12.json");
    int landing = -1;
    for (int f = 11; f < 150 && landing < 0; ++f)
        if (out.Probe(f - 1, "Player", kPC, "grounded") == false &&
            out.Probe(f, "Player", kPC, "grounded") == true &&
            out.Axis(f, "Player", "Transform", "position", 1) < 2.0f)
            landing = f + 1; // the grounded frame after the move that touched evaluates the fall
    ASSERT_GT(landing, 0) << "the player never reached the ground";
    const float fall = out.Number(landing, "Player", kPC, "fallDistance");
    EXPECT_GT(fall, 11.5f);
    EXPECT_LE(fall, 12.0f);
    EXPECT_FLOAT_EQ(out.Number(landing, "Player", kHC, "hitPoints"), 200.0f - std::trunc(5.0f * fall));
    EXPECT_EQ(out.Sounds("fall_damage").size(), 1u);
}

// Jump held from frame 10 to 100, released for frame 100 only, held again to 160.
// A jump's peak: the take-off frame sets 6 u/s and every frame then loses 24/60 = 0.4 before
// moving, so after 15 moves the height gained is sum(6 - 0.4k)/60 for k = 1..15 = 0.7.
TEST(PlayerJump, HoldingJumpJumpsOnceAndOneReleasedFrameAllowsTheNext) {
    ScenarioOutput out = RunPlayerScenario("anti_bunny_hop.json");
    const float ground = out.Axis(9, "Player", "Transform", "position", 1);
    EXPECT_NEAR(out.Axis(24, "Player", "Transform", "position", 1) - ground, 0.7f, 1e-4f); // jump at frame 10
    // Landed and still holding: no second jump.
    for (int f : {60, 90}) {
        EXPECT_EQ(out.Probe(f, "Player", kPC, "grounded"), true);
        EXPECT_NEAR(out.Axis(f, "Player", "Transform", "position", 1), ground, 1e-4f);
        EXPECT_EQ(out.Probe(f, "Player", kPC, "jumpTimer"), 0);
    }
    EXPECT_EQ(out.Probe(100, "Player", kPC, "jumpTimer"), 1); // one grounded frame released
    EXPECT_NEAR(out.Axis(115, "Player", "Transform", "position", 1) - ground, 0.7f,
                1e-4f); // jump at frame 101
}

// The tunnel is 1.8 high and the crawl space 1.3; the capsule's bottom rests 0.081 above the
// floor (skin), and the headroom cast is a 0.5 sphere from there: 1.8 - 0.081 - 0.5 = 1.219 in
// the tunnel (crouch fits, standing needs > 1.6) and 1.3 - 0.081 - 0.5 = 0.719 in the crawl
// space (prone only: a crouch needs > 1.0). In the open nothing is hit and the cast reads 3.
// Every refused rise raises riseRefused for its frame and shows "No room to stand".
TEST(PlayerPosture, HeadroomInTheTunnelAndTheCrawlSpace) {
    ScenarioOutput out = RunPlayerScenario("headroom.json");
    struct Step {
        int frame;
        int state;
        float headroom;
        float capsule;
        bool refused; // the headroom said no to a rise (the hint's cue)
        const char* what;
    };
    const Step steps[] = {
        {20, 1, 1.219f, 1.4f, true, "tunnel: crouch -> stand refused"},
        {30, 1, 1.219f, 1.4f, true, "tunnel: jump while crouched -> stand refused, no jump"},
        {40, 2, 1.219f, 1.0f, false, "tunnel: crouch -> prone without a test"},
        {50, 2, 1.219f, 1.0f, true, "tunnel: prone -> stand refused"},
        {60, 1, 1.219f, 1.4f, false, "tunnel: prone -> crouch allowed"},
        {90, 2, 0.719f, 1.0f, true, "crawl space: prone -> crouch refused"},
        {100, 2, 0.719f, 1.0f, true, "crawl space: prone -> stand refused"},
        {110, 2, 0.719f, 1.0f, true, "crawl space: jump while prone -> stand refused"},
        {170, 0, 3.0f, 2.0f, false, "open: prone -> stand"},
        {181, 1, 3.0f, 1.4f, false, "open: prone, then crouch"},
        {190, 0, 3.0f, 2.0f, false, "open: jump while crouched stands up"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(out.Probe(s.frame, "Player", kPC, "state"), s.state);
        EXPECT_NEAR(out.Number(s.frame, "Player", kPC, "distanceToObstacle"), s.headroom, 0.005f);
        EXPECT_FLOAT_EQ(out.Number(s.frame, "Player", "CharacterMover", "height"), s.capsule);
        EXPECT_EQ(out.Probe(s.frame, "Player", kPC, "riseRefused"), s.refused);
    }
    // A refusal says why under the crosshair, for 1.5 s (90 frames) after the last one (110).
    EXPECT_EQ(out.Probe(19, "Canvas/Hint", "UIText", "text"), "");
    EXPECT_EQ(out.Probe(21, "Canvas/Hint", "UIText", "text"), "No room to stand");
    EXPECT_EQ(out.Probe(205, "Canvas/Hint", "UIText", "text"), "");
    // Neither refused jump left the floor; standing up from a crouch in the open does not jump.
    for (int f : {30, 110, 191})
        EXPECT_NEAR(out.Axis(f, "Player", "Transform", "position", 1), 1.081f, 1e-3f) << "frame " << f;
    // The look pivot sinks to the prone height.
    EXPECT_NEAR(out.Axis(150, "Player/MouseControl", "Transform", "localPosition", 1), -1.6f, 1e-5f);
}

// Moves from frame 10: 60 frames each of (1, 1) walking, (1, 0) sprinting, (1, 1) sprinting and
// (0, 1) walking with the aim button held.
TEST(PlayerSpeed, DiagonalFactorAndSprint) {
    ScenarioOutput out = RunPlayerScenario("diagonal_sprint.json");
    auto delta = [&](int from, int to, int axis) {
        return out.Axis(to, "Player", "Transform", "position", axis) -
               out.Axis(from, "Player", "Transform", "position", axis);
    };
    // Diagonal walk: 4 x 0.7071 = 2.8284 u/s on each axis, one second.
    EXPECT_NEAR(delta(9, 69, 0), 2.8284f, 2e-3f);
    EXPECT_NEAR(delta(9, 69, 2), 2.8284f, 2e-3f);
    // Sideways input with Sprint: the factor is 1 (forward read as 0), then forward is forced to
    // 1, so the player runs diagonally at 7 u/s on both axes (9.9 u/s in all).
    EXPECT_NEAR(delta(69, 129, 0), 7.0f, 2e-3f);
    EXPECT_NEAR(delta(69, 129, 2), 7.0f, 2e-3f);
    EXPECT_NEAR(out.Number(129, "Player", kPC, "velMagnitude"), 7.0f * std::sqrt(2.0f), 2e-3f);
    EXPECT_EQ(out.Probe(129, "Player", kPC, "run"), true);
    EXPECT_EQ(out.Probe(129, "Player", kPC, "running"), true); // sprinting above walkSpeed: the run view clip
    EXPECT_EQ(out.Probe(69, "Player", kPC, "running"), false);
    // Both inputs with Sprint: the factor applies, 7 x 0.7071 = 4.9497 on each axis.
    EXPECT_NEAR(delta(129, 189, 0), 4.9497f, 2e-3f);
    EXPECT_NEAR(delta(129, 189, 2), 4.9497f, 2e-3f);
    // Aiming while standing walks at the crouch speed.
    EXPECT_NEAR(delta(189, 249, 2), 2.0f, 2e-3f);
    EXPECT_FLOAT_EQ(out.Number(249, "Player", kPC, "speed"), 2.0f);
    EXPECT_EQ(out.Probe(249, "Player", kPC, "running"), false);
}

// Air control on from the start. A jump at frame 10 with a fast upward swipe (Mouse Y 4 > 3)
// takes off at 6 + 6 / 3 = 8, less the frame's 24 / 60 = 0.4: 7.6. In the air the input steers
// at the last ground speed (walkSpeed 4) with no diagonal factor, and the vertical speed carries
// on: at frame 15, 7.6 - 5 x 0.4 = 5.6; at 19, 4.0. Going prone in the air at frame 20 switches to
// the prone gravity 15, so that frame and the next lose 15 / 60 = 0.25 each.
TEST(PlayerJump, SwipeBoostAirControlAndProneGravityInTheAir) {
    ScenarioOutput out = RunPlayerScenario("air_moves.json");
    struct Case {
        int frame;
        float x, y;
    };
    const Case cases[] = {
        {10, 0.0f, 7.6f}, {15, 4.0f, 5.6f}, {19, 4.0f, 4.0f}, {20, 4.0f, 3.75f}, {21, 4.0f, 3.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        EXPECT_NEAR(out.Axis(c.frame, "Player", kPC, "moveDirection", 0), c.x, 1e-4f);
        EXPECT_NEAR(out.Axis(c.frame, "Player", kPC, "moveDirection", 1), c.y, 1e-4f);
        EXPECT_NEAR(out.Axis(c.frame, "Player", kPC, "moveDirection", 2), 0.0f, 1e-4f);
    }
    EXPECT_EQ(out.Probe(15, "Player", kPC, "grounded"), false);
    EXPECT_FLOAT_EQ(out.Number(19, "Player", kPC, "gravity"), 24.0f);
    EXPECT_FLOAT_EQ(out.Number(20, "Player", kPC, "gravity"), 15.0f);
    EXPECT_EQ(out.Probe(20, "Player", kPC, "state"), 2);
}

// Teleported to 20 units (frame 10): Space at 0.5 s is refused by the timer, at 1.08 s by the
// ground within 15 units. Teleported to 80 (frame 130): refused at 0.5 s, opened at 1.17 s.
TEST(PlayerParachute, RefusedEarlyAndNearTheGroundOpensHighUp) {
    ScenarioOutput out = RunPlayerScenario("parachute.json");
    for (int f : {40, 75, 160}) {
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(out.Probe(f, "Player", kPC, "parachute"), false);
        EXPECT_TRUE(out.Probe(f, "Player", kPC, "tempParachute").is_null());
    }
    EXPECT_NEAR(out.Number(40, "Player", kPC, "parachuteTimer"), 1.0f - 30 * kDt,
                1e-4f); // 30 airborne frames
    EXPECT_LT(out.Number(75, "Player", kPC, "parachuteTimer"), 0.0f);
    EXPECT_LT(out.Axis(75, "Player", "Transform", "position", 1), 15.0f);

    EXPECT_EQ(out.Probe(200, "Player", kPC, "parachute"), true);
    EXPECT_EQ(out.Probe(200, "Player", kPC, "tempParachute"), "Player/ParachuteBone/Parachute");
    // Under the canopy: no gravity, descent held at 10 u/s, forward 4 + 8 x 0 = 4.
    const nlohmann::json expected = {0.0, -10.0, 4.0};
    for (int f : {200, 230})
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out.Axis(f, "Player", kPC, "moveDirection", i),
                        expected[static_cast<size_t>(i)].get<float>(), 1e-4f);
    EXPECT_NEAR(out.Axis(230, "Player", "Transform", "position", 1) -
                    out.Axis(200, "Player", "Transform", "position", 1),
                -10.0f * 30 * kDt, 1e-3f);
    EXPECT_FLOAT_EQ(out.Number(230, kCam, "Camera", "farClipPlane"), 700.0f);
    EXPECT_EQ(out.Sounds("parachute_open").size(), 1u);
    // The canopy's jolt 0.2 s (12 frames) after it opened is a soft landing.
    ASSERT_FALSE(out.Sounds("land").empty());
    EXPECT_EQ(out.Sounds("land").front().first, 212);
    // Landing under the canopy detaches it without damage; it goes 2.5 s later.
    int detached = -1;
    for (int f = 231; f < 800 && detached < 0; ++f)
        if (out.Probe(f, "Player", kPC, "parachute") == false)
            detached = f;
    ASSERT_GT(detached, 0);
    EXPECT_FLOAT_EQ(out.Number(800, "Player", kHC, "hitPoints"), out.Number(200, "Player", kHC, "hitPoints"));
    EXPECT_FLOAT_EQ(out.Number(800, kCam, "Camera", "farClipPlane"), 150.0f);
    EXPECT_EQ(out.CountEvents("message", "Parachute"), 1);
    int destroyedAt = -1;
    for (const nlohmann::json& e : out.events)
        if (e.value("event", "") == "destroyed" && e.value("path", "") == "Parachute")
            destroyedAt = e["frame"].get<int>();
    EXPECT_EQ(destroyedAt, detached + 150);
}

// From the top of the 40-unit column: Space every 10 frames from frame 20. The first press jumps
// off the edge (Space is also Jump); the 60th airborne frame leaves the timer at 0, not below it,
// so the press at 80 is still refused and the one at 90 opens the canopy. The landing measures
// the whole drop (40 units plus the jump's 0.7) and, under the canopy, costs nothing.
TEST(PlayerParachute, FromTheFortyUnitColumnLandsUnhurt) {
    ScenarioOutput out = RunPlayerScenario("tower_parachute_40.json");
    int opened = -1, landed = -1;
    for (int f = 11; f < 560; ++f) {
        if (opened < 0 && out.Probe(f, "Player", kPC, "parachute") == true)
            opened = f;
        if (opened > 0 && landed < 0 && out.Probe(f, "Player", kPC, "parachute") == false)
            landed = f;
    }
    EXPECT_EQ(opened, 90);
    ASSERT_GT(landed, opened);
    EXPECT_GT(out.Number(landed, "Player", kPC, "fallDistance"), 40.0f);
    EXPECT_LT(out.Number(landed, "Player", kPC, "fallDistance"), 41.0f);
    EXPECT_FLOAT_EQ(out.Number(559, "Player", kHC, "hitPoints"), 200.0f);
    EXPECT_NEAR(out.Axis(559, "Player", "Transform", "position", 1), 1.081f, 1e-3f);
}

// The training level's jump tower: its green pad lifts the player to the 120-unit top; he walks
// off the board (frame 175), lets go of the stick and presses Space two seconds into the fall:
// the canopy opens some 60 units up, far above the 15-unit floor of the rules, and he glides down
// unhurt onto the level's ground.
TEST(JumpTower, TheLiftPadTakesYouUpAndTheCanopyOpensWithRoomToSpare) {
    using nlohmann::json;
    const int frames = 1500;
    json timeline = json::array();
    timeline.push_back({{"frame", 5},
                        {"set",
                         {{"path", "Player"},
                          {"component", "Transform"},
                          {"field", "position"},
                          {"value", {-33, 1.1, -50}}}}});
    timeline.push_back({{"frame", 20}, {"axis", {{"Vertical", 1.0}}}});
    timeline.push_back(
        {{"frame", 10},
         {"probe", json::array({{{"path", "Player/MouseControl/kickGO/CameraHolder/MainCamera"},
                                 {"component", "Camera"},
                                 {"field", "farClipPlane"}}})}});
    timeline.push_back({{"frame", 180}, {"axis", {{"Vertical", 0.0}}}}); // off the board: let go
    for (int f = 300; f < 600; f += 30)
        timeline.push_back({{"frame", f}, {"press", json::array({"Space"})}});
    for (int f = 6; f < frames; ++f)
        timeline.push_back(
            {{"frame", f},
             {"probe", json::array({{{"path", "Player"}, {"component", kPC}, {"field", "parachute"}},
                                    {{"path", "Player"}, {"component", kPC}, {"field", "grounded"}},
                                    {{"path", "Player"}, {"component", "Transform"}, {"field", "position"}},
                                    {{"path", "Player"}, {"component", kHC}, {"field", "hitPoints"}}})}});
    const std::string text =
        json{{"scene", "data/scenes/training.json"}, {"frames", frames}, {"timeline", timeline}}.dump();
    ScenarioOutput out = RunScenarioCapture("jump tower", &text);
    EXPECT_GT(out.Axis(10, "Player", "Transform", "position", 1), 120.0f) << "the pad lifts to the top";
    EXPECT_FLOAT_EQ(
        out.Number(10, "Player/MouseControl/kickGO/CameraHolder/MainCamera", "Camera", "farClipPlane"),
        700.0f)
        << "and lets the ground show from up there";
    int left = -1, opened = -1, landed = -1;
    for (int f = 10; f < frames; ++f) {
        if (left < 0 && out.Probe(f, "Player", kPC, "grounded") == false)
            left = f;
        if (opened < 0 && out.Probe(f, "Player", kPC, "parachute") == true)
            opened = f;
        if (opened > 0 && landed < 0 && out.Probe(f, "Player", kPC, "grounded") == true)
            landed = f;
    }
    ASSERT_GT(left, 20) << "walked off the board";
    EXPECT_EQ(opened, 300) << "the first press, two seconds into the fall, opens it";
    EXPECT_GT(out.Axis(opened, "Player", "Transform", "position", 1), 40.0f) << "with room to spare";
    ASSERT_GT(landed, opened);
    EXPECT_FLOAT_EQ(out.Number(frames - 1, "Player", kHC, "hitPoints"), 200.0f);
    // On the level's ground (the terrain patch lies a little higher), not off its 80-unit edge.
    EXPECT_LT(out.Axis(frames - 1, "Player", "Transform", "position", 1), 2.0f);
    EXPECT_GT(out.Axis(frames - 1, "Player", "Transform", "position", 1), 0.5f);
    EXPECT_LT(std::fabs(out.Axis(frames - 1, "Player", "Transform", "position", 0)), 78.0f);
    EXPECT_LT(std::fabs(out.Axis(frames - 1, "Player", "Transform", "position", 2)), 78.0f);
}

// Look up 60 (30 frames x 2 degrees), lie down: the view eases down into the prone limits (at
// most 40 up) and then obeys them at half rate; the same toward the lower prone limit.
TEST(PlayerLook, LimitsWhenLyingDown) {
    ScenarioOutput out = RunPlayerScenario("look_prone.json");
    EXPECT_FLOAT_EQ(out.Number(39, kCam, "MouseLookNew", "rotationY"), 60.0f);
    float previous = 60.0f;
    bool inside = false;
    for (int f = 50; f < 120; ++f) {
        const float y = out.Number(f, kCam, "MouseLookNew", "rotationY");
        if (!inside) {
            EXPECT_LT(y, previous) << "frame " << f << " should still ease down";
        }
        inside = inside || y <= 40.0f;
        previous = y;
    }
    EXPECT_TRUE(inside);
    EXPECT_NEAR(out.Number(119, kCam, "MouseLookNew", "rotationY"), 40.0f, 0.5f);
    EXPECT_FLOAT_EQ(out.Number(180, kCam, "MouseLookNew", "rotationY"), 39.0f);  // clamped at 40, then 1 down
    EXPECT_FLOAT_EQ(out.Number(260, kCam, "MouseLookNew", "rotationY"), -20.0f); // prone lower limit
    // Standing, 25 frames at 2 degrees down from -20: -70; lying down eases it up to within -20.
    EXPECT_FLOAT_EQ(out.Number(295, kCam, "MouseLookNew", "rotationY"), -70.0f);
    EXPECT_GE(out.Number(379, kCam, "MouseLookNew", "rotationY"), -20.0f);
    EXPECT_LT(out.Number(379, kCam, "MouseLookNew", "rotationY"), -19.0f);
    // Yaw prone: 10 frames x 2 (sensitivity) x 0.5 / 30 x 60 = 20 degrees.
    EXPECT_FLOAT_EQ(out.Number(389, "Player", "MouseLookNew", "rotationX"), 20.0f);
}

// With no HUD in the level the sensitivity is the default 2 (and the inventory is switched off: a
// gun's draw and put-away set the field of view back to 60). At field of view 60 the yaw turns
// 2 / 30 x 60 = 4 and the pitch 2 / 60 x 60 = 2 degrees per frame and unit of axis (10 frames:
// 40 and 20); a 30-degree scope halves both (10 frames: +20, +10); time scale 0.5 halves the
// sensitivity again (10 frames of -1 yaw at 30 degrees: -10).
TEST(PlayerLook, RateFollowsFieldOfViewAndTimeScale) {
    ScenarioOutput out = RunPlayerScenario("look_rate.json");
    EXPECT_FLOAT_EQ(out.Number(19, "Player", "MouseLookNew", "rotationX"), 40.0f);
    EXPECT_FLOAT_EQ(out.Number(19, kCam, "MouseLookNew", "rotationY"), 20.0f);
    EXPECT_FLOAT_EQ(out.Number(39, "Player", "MouseLookNew", "rotationX"), 60.0f);
    EXPECT_FLOAT_EQ(out.Number(39, kCam, "MouseLookNew", "rotationY"), 30.0f);
    EXPECT_FLOAT_EQ(out.Number(59, "Player", "MouseLookNew", "rotationX"), 50.0f);
}

// A kick of offsetY 1 with kickTime 0.09 at frame 20. The offset is added on every frame while
// kickTime has not gone below 0 and on the frame it does: 0.09 - 6/60 < 0 after frame 25, so
// frames 20..26 add 1 each (7). Then each frame multiplies it by r = (3 + 1/60) / 6.8 = 0.443627
// before it is added, a tail of r / (1 - r) = 0.797357. At 30 frames a second only frames 20..23
// add it (0.09 - 3/30 < 0) and r = (3 + 1/30) / 6.8: 4 + 0.805309. The climb grows with the rate.
TEST(PlayerLook, RecoilOffsetsWithKickTime) {
    ScenarioOutput out = RunPlayerScenario("recoil_kick.json");
    for (int f = 20; f <= 26; ++f)
        EXPECT_FLOAT_EQ(out.Number(f, kCam, "MouseLookNew", "rotationY"), static_cast<float>(f - 19));
    EXPECT_NEAR(out.Number(27, kCam, "MouseLookNew", "rotationY"), 7.443627f, 1e-4f);
    EXPECT_NEAR(out.Number(59, kCam, "MouseLookNew", "rotationY"), 7.797357f, 1e-4f);

    ScenarioOutput slow = RunPlayerScenario("recoil_kick_30fps.json");
    EXPECT_FLOAT_EQ(slow.Number(23, kCam, "MouseLookNew", "rotationY"), 4.0f);
    EXPECT_NEAR(slow.Number(59, kCam, "MouseLookNew", "rotationY"), 4.805309f, 1e-4f);
}

// Paused at frame 70 with a fresh kick on the pitch and yaw copies and the mouse moving: the
// view must not move at all; once the clock runs again the same kick plays out in full.
TEST(PlayerLook, AKickDuringAPauseDoesNotMoveTheView) {
    ScenarioOutput out = RunPlayerScenario("recoil_kick.json");
    EXPECT_EQ(out.Probe(69, kCam, "Transform", "localRotation"),
              out.Probe(99, kCam, "Transform", "localRotation"));
    EXPECT_EQ(out.Probe(69, "Player", "Transform", "rotation"),
              out.Probe(99, "Player", "Transform", "rotation"));
    EXPECT_FLOAT_EQ(out.Number(99, kCam, "MouseLookNew", "rotationY"),
                    out.Number(69, kCam, "MouseLookNew", "rotationY"));
    EXPECT_FLOAT_EQ(out.Number(99, kCam, "MouseLookNew", "kickTime"), 0.09f); // did not run down either
    const float before = out.Number(69, kCam, "MouseLookNew", "rotationY");
    EXPECT_NEAR(out.Number(139, kCam, "MouseLookNew", "rotationY") - before, 7.797357f, 1e-4f);
    EXPECT_NEAR(out.Number(139, "Player", "MouseLookNew", "rotationX"), 7.797357f, 1e-4f);
}

// On the 50-degree ramp (rising toward +z, normal n = (0, cos 50, -sin 50)) the player slides
// straight down the slope at 12: (0, -sin 50, -cos 50) x 12 = (0, -9.193, -7.713), and the
// frame's gravity takes a further 0.4 off y. The 30-degree ramp is walked up.
TEST(PlayerSlope, SlidesDownFiftyDegreesWalksUpThirty) {
    ScenarioOutput out = RunPlayerScenario("slopes.json");
    EXPECT_EQ(out.Probe(40, "Player", kPC, "sliding"), true);
    EXPECT_NEAR(out.Axis(40, "Player", kPC, "moveDirection", 0), 0.0f, 1e-3f);
    EXPECT_NEAR(out.Axis(40, "Player", kPC, "moveDirection", 1), -9.1925f - 0.4f, 2e-3f);
    EXPECT_NEAR(out.Axis(40, "Player", kPC, "moveDirection", 2), -7.7135f, 2e-3f);
    EXPECT_LT(out.Axis(41, "Player", "Transform", "position", 2),
              out.Axis(40, "Player", "Transform", "position", 2));
    EXPECT_EQ(out.Probe(220, "Player", kPC, "sliding"), false);
    // Up the 30-degree ramp: its surface at z is (z - 4) tan 30; the capsule rides above it.
    const float z = out.Axis(220, "Player", "Transform", "position", 2);
    EXPECT_GT(z, 9.0f);
    EXPECT_GT(out.Axis(220, "Player", "Transform", "position", 1), (z - 4.0f) * std::tan(0.5235988f) + 1.0f);
}

// The ladder and wall-jump hooks called directly (the ladders and parkour call them later).
TEST(PlayerHooks, LadderAndWallJump) {
    ScenarioOutput out = RunPlayerScenario("ladder_hooks.json");
    // OnLadder: latched, ladderState 0 -> 1, and the controller itself does not move.
    EXPECT_EQ(out.Probe(10, "Player", kPC, "onLadder"), true);
    EXPECT_EQ(out.Probe(10, "Player", kPC, "ladderState"), 1);
    EXPECT_EQ(out.Probe(10, "Player", "Transform", "position"),
              out.Probe(19, "Player", "Transform", "position"));
    // JumpOffLadder: (c.x, c.y + 0.2, c.z) x 5 for the pivot's forward (0, 0, 1), less 0.4 gravity.
    EXPECT_NEAR(out.Axis(20, "Player", kPC, "moveDirection", 1), 0.6f, 1e-4f);
    EXPECT_NEAR(out.Axis(20, "Player", kPC, "moveDirection", 2), 5.0f, 1e-4f);
    // JumpFromWall without W: (-7 d.x, 7 (2.5 - d.y), -7 d.z) for d = (0, 0, 1), less 0.4.
    EXPECT_NEAR(out.Axis(21, "Player", kPC, "moveDirection", 1), 17.1f, 1e-4f);
    EXPECT_NEAR(out.Axis(21, "Player", kPC, "moveDirection", 2), -7.0f, 1e-4f);
    // With W held: straight up at 10.5 once per airborne period; the second call changes nothing.
    EXPECT_NEAR(out.Axis(23, "Player", kPC, "moveDirection", 1), 10.1f, 1e-4f);
    EXPECT_EQ(out.Probe(23, "Player", kPC, "jumpUp"), 1);
    EXPECT_NEAR(out.Axis(24, "Player", kPC, "moveDirection", 1), 9.7f, 1e-4f);
    using Sounds = std::vector<std::pair<int, float>>;
    const Sounds jumps = out.Sounds("jump");
    ASSERT_GE(jumps.size(), 2u);
    EXPECT_EQ(jumps[0], (std::pair<int, float>{21, 1.0f}));
    EXPECT_EQ(jumps[1], (std::pair<int, float>{23, 0.5f}));
    EXPECT_EQ(jumps.size(), 2u);
    // The weapon put away on the ladder (3) becomes 2 on the first grounded frame, and the drawn
    // rifle, which runs after the controller, takes its hands back and writes 0 in that frame.
    int landed = -1;
    for (int f = 41; f < 120 && landed < 0; ++f)
        if (out.Probe(f, "Player", kPC, "ladderState") != 3)
            landed = f;
    ASSERT_GT(landed, 41);
    EXPECT_EQ(out.Probe(landed, "Player", kPC, "grounded"), true);
    EXPECT_EQ(out.Probe(landed, "Player", kPC, "ladderState"), 0);
    // OffLadder with forward input steps off at 5 along the forward direction.
    EXPECT_EQ(out.Probe(125, "Player", kPC, "onLadder"), false);
    EXPECT_NEAR(out.Axis(125, "Player", kPC, "moveDirection", 2), 5.0f, 1e-4f);
}

// The training level's touch controls raise what the controller reads: the stick walks 4 u/s
// (one second: 4 units), the crouch button crouches, jump from a crouch stands, prone lies down.
TEST(PlayerTouch, StickAndButtonsDriveTheController) {
    ScenarioOutput out = RunPlayerScenario("touch_controls.json");
    EXPECT_NEAR(out.Axis(69, "Player", "Transform", "position", 2) -
                    out.Axis(9, "Player", "Transform", "position", 2),
                4.0f, 2e-3f);
    EXPECT_EQ(out.Probe(80, "Player", kPC, "state"), 1);
    EXPECT_EQ(out.Probe(90, "Player", kPC, "state"), 0);
    EXPECT_EQ(out.Probe(100, "Player", kPC, "state"), 2);
    // The touch canvas as a whole: hidden on a desktop at start, shown once the stick is touched,
    // hidden again after a key press.
    EXPECT_EQ(out.Probe(5, "TouchControls", "TouchCanvas", "shown"), false);
    EXPECT_EQ(out.Probe(12, "TouchControls", "TouchCanvas", "shown"), true);
    EXPECT_EQ(out.Probe(104, "TouchControls", "TouchCanvas", "shown"), false);
}

} // namespace
} // namespace dz::test
