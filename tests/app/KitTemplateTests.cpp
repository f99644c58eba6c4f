// The building kit and the figures as levels use them: every piece loads with its model, its
// colliders stand where its parts are drawn (rays through openings pass, rays at solid parts
// stop at the drawn surface), the figures have the bones clips and ragdolls share, and a ragdoll
// falls in one piece.

#include "app/EngineSetup.h"
#include "engine/core/Asset.h"
#include "engine/physics/Physics.h"
#include "engine/render/Model.h"
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace dz {
namespace {

struct KitWorld : ::testing::Test {
    EngineRuntime runtime{EngineOptions{}};
    World& world = runtime.GetWorld();

    // One template instance at a position in a scene of its own.
    GameObject& Place(const std::string& templ, const glm::vec3& at = glm::vec3(0),
                      const std::string& name = "Piece") {
        nlohmann::json scene = {
            {"name", "kit"},
            {"objects",
             {{{"template", templ}, {"name", name}, {"transform", {{"position", {at.x, at.y, at.z}}}}}}}};
        std::string error;
        EXPECT_TRUE(SceneLoader::LoadSceneJson(world, scene, templ, error)) << error;
        world.RunFrame(0.02);
        GameObject* o = world.FindByName(name);
        EXPECT_NE(o, nullptr) << templ;
        return *o;
    }
};

std::vector<std::string> KitTemplates() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("data/templates")) {
        const std::string stem = e.path().stem().string();
        if (stem.rfind("Kit", 0) == 0 || stem.rfind("Figure", 0) == 0 || stem.rfind("Ragdoll", 0) == 0)
            names.push_back(stem);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Every piece builds, and every model its renderers name loads with all its parts (a bad part
// would be skipped with a warning, so the part count is checked against the file).
TEST_F(KitWorld, EveryPieceAndModelLoads) {
    const std::vector<std::string> names = KitTemplates();
    ASSERT_GE(names.size(), 30u);
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        std::string error;
        ASSERT_NE(SceneLoader::LoadTemplate(n, error), nullptr) << error;
    }
    for (const auto& e : std::filesystem::directory_iterator("data/models")) {
        const std::string stem = e.path().stem().string();
        SCOPED_TRACE(stem);
        std::ifstream in(e.path());
        const nlohmann::json j = nlohmann::json::parse(in);
        MeshAsset model;
        std::string error;
        ASSERT_TRUE(ParseModel(j, stem, model, error)) << error;
        EXPECT_EQ(model.parts.size(), j["parts"].size());
    }
}

// Rays at the drawn pieces: where a part is solid the ray stops at its face; through a window,
// a doorway or over a sill it passes. Pieces stand at the origin, rays along +z from z = -5
// unless given.
TEST_F(KitWorld, CollidersMatchWhatIsDrawn) {
    struct Case {
        const char* piece;
        glm::vec3 from, dir;
        float hitAt; // distance to the first hit; < 0: nothing within 10 m
    };
    const Case cases[] = {
        {"KitWallBrick", {0, 1.5f, -5}, {0, 0, 1}, 4.875f},
        {"KitWallBrickWindow", {0, 1.5f, -5}, {0, 0, 1}, -1},     // through the glass
        {"KitWallBrickWindow", {0, 0.5f, -5}, {0, 0, 1}, 4.875f}, // under the sill
        {"KitWallBrickWindow", {-1.5f, 1.5f, -5}, {0, 0, 1}, 4.875f},
        {"KitWallPlasterDoor", {0, 1.0f, -5}, {0, 0, 1}, -1},     // through the doorway
        {"KitWallPlasterDoor", {0, 2.6f, -5}, {0, 0, 1}, 4.875f}, // the lintel
        {"KitFloor", {1.5f, 5, 1.5f}, {0, -1, 0}, 5.0f},
        {"KitStairs", {0, 5, 0}, {0, -1, 0}, 3.5f}, // halfway up one storey
        {"KitCrate", {0, 5, 0}, {0, -1, 0}, 4.0f},
        {"KitBarrelRed", {0, 0.45f, -5}, {0, 0, 1}, 4.7f},
        {"KitContainerBlue", {0, 1.3f, -5}, {0, 0, 1}, 1.95f}, // 6.1 m long along z
        {"KitContainerBlue", {-5, 1.3f, 0}, {1, 0, 0}, 3.78f},
        {"KitFence", {0, 0.6f, -5}, {0, 0, 1}, 4.94f},
        {"KitSandbags", {0, 0.5f, -5}, {0, 0, 1}, 4.75f},
        {"KitRoad", {2, 5, 2}, {0, -1, 0}, 4.98f},
        {"KitLampPost", {0, 2, -5}, {0, 0, 1}, 4.88f},
        {"KitRoofGable", {0, 5, 0}, {0, -1, 0}, 3.45f}, // the ridge at about 1.55 m
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.piece) + " from " + std::to_string(c.from.x) + "," +
                     std::to_string(c.from.y) + "," + std::to_string(c.from.z));
        GameObject& piece = Place(c.piece);
        RaycastHit hit;
        const bool any = Physics::Raycast(c.from, c.dir, &hit, 10.0f);
        if (c.hitAt < 0) {
            EXPECT_FALSE(any) << "hit at " << hit.distance;
        } else {
            ASSERT_TRUE(any);
            EXPECT_NEAR(hit.distance, c.hitAt, 0.12f);
        }
        world.Destroy(piece);
        world.RunFrame(0.02);
    }
}

const char* const kBones[] = {
    "Hips",
    "Hips/Spine",
    "Hips/Spine/Head",
    "Hips/Spine/UpperArmL",
    "Hips/Spine/UpperArmL/LowerArmL",
    "Hips/Spine/UpperArmL/LowerArmL/HandL",
    "Hips/Spine/UpperArmR",
    "Hips/Spine/UpperArmR/LowerArmR",
    "Hips/Spine/UpperArmR/LowerArmR/HandR",
    "Hips/UpperLegL",
    "Hips/UpperLegL/LowerLegL",
    "Hips/UpperLegL/LowerLegL/FootL",
    "Hips/UpperLegR",
    "Hips/UpperLegR/LowerLegR",
    "Hips/UpperLegR/LowerLegR/FootR",
};

// Live figures and ragdolls have the same bones in the same rest pose, so clips and the pose
// copied into a ragdoll address the same objects; the figure stands 1.8 m tall on its root.
TEST_F(KitWorld, FiguresAndRagdollsShareTheirBones) {
    for (const char* variant : {"Soldier", "Zombie", "Player"}) {
        GameObject& figure = Place(std::string("Figure") + variant, {0, 0, 0}, "Figure");
        GameObject& ragdoll = Place(std::string("Ragdoll") + variant, {3, 0, 0}, "Ragdoll");
        for (const char* bone : kBones) {
            SCOPED_TRACE(std::string(variant) + " " + bone);
            GameObject* a = world.FindByPath(std::string("Figure/") + bone);
            GameObject* b = world.FindByPath(std::string("Ragdoll/") + bone);
            ASSERT_NE(a, nullptr);
            ASSERT_NE(b, nullptr);
            // (the ragdoll has had one physics step of falling)
            EXPECT_LT(glm::distance(a->transform.localPosition(), b->transform.localPosition()), 0.01f);
        }
        // Both are hit on the head's box at head height; the player's body has no colliders
        // (the player's mover is its collision).
        RaycastHit hit;
        const bool live = Physics::Raycast({0, 1.6f, -3}, {0, 0, 1}, &hit, 5.0f);
        EXPECT_EQ(live, std::string(variant) != "Player");
        if (live) {
            EXPECT_EQ(hit.gameObject->name, "Head");
        }
        ASSERT_TRUE(Physics::Raycast({3, 1.6f, -3}, {0, 0, 1}, &hit, 5.0f));
        EXPECT_EQ(hit.gameObject->name, "Head");
        world.Destroy(figure);
        world.Destroy(ragdoll);
        world.RunFrame(0.02);
    }
}

// Dropped from 1 m onto the ground, a ragdoll falls and stays in one piece: after three seconds
// every bone's pivot is still at its rest distance from its parent's joint (the joints hold)
// and the body lies on the ground.
TEST_F(KitWorld, RagdollFallsInOnePiece) {
    nlohmann::json ground = {{"name", "kit"},
                             {"objects",
                              {{{"name", "Ground"},
                                {"transform", {{"position", {0, -0.5, 0}}, {"scale", {40, 1, 40}}}},
                                {"components", {{{"type", "BoxCollider"}}}}},
                               {{"template", "RagdollSoldier"},
                                {"name", "Body"},
                                {"transform", {{"position", {0, 1, 0}}, {"rotation", {0, 0, 8}}}}}}}};
    std::string error;
    ASSERT_TRUE(SceneLoader::LoadSceneJson(world, ground, "ragdoll", error)) << error;
    world.RunFrame(0.02);
    GameObject* body = world.FindByName("Body");
    ASSERT_NE(body, nullptr);
    std::vector<float> rest;
    for (const char* bone : kBones)
        rest.push_back(glm::length(world.FindByPath(std::string("Body/") + bone)->transform.localPosition()));
    for (int i = 0; i < 150; ++i)
        world.RunFrame(0.02);
    for (size_t i = 0; i < std::size(kBones); ++i) {
        SCOPED_TRACE(kBones[i]);
        Transform* t = &world.FindByPath(std::string("Body/") + kBones[i])->transform;
        const glm::vec3 p = t->position();
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        // The hips' parent is the root, which no body moves.
        if (i > 0) {
            EXPECT_NEAR(glm::distance(p, t->parent()->position()), rest[i], 0.06f);
        }
        EXPECT_LT(p.y, 0.6f);
        EXPECT_GT(p.y, -0.05f);
    }
}

} // namespace
} // namespace dz
