#pragma once
// A weapon holder's sprint and crawl pose, one per weapon of the inventory and switched on only
// while its weapon is drawn: sprinting turns and moves the holder to its sprint pose and tells the
// weapon (which then neither fires nor reloads); crawling prone turns it aside; otherwise it
// settles back to rest.

#include "engine/core/Component.h"

#include <glm/vec3.hpp>

#include <string>

namespace dz {

class PlayerController;
class ScriptWeapon;

class ControllerWeapon : public Component {
public:
    glm::vec3 moveTo{0.0f};   // holder's local position while sprinting
    glm::vec3 rotateTo{0.0f}; // and its local rotation, Euler degrees
    float movementSpeed = 0.0f;
    std::string sway = "AnimationName"; // sprint sway clip
    std::string idle = "AnimationName";
    Ref<GameObject> anim; // carries the clips (an Animation); none: the pose moves without clips
    float animSpeed = 1.0f;
    Ref<PlayerController> playerController;
    Ref<ScriptWeapon> weaponScript;
    bool runStatus = false;
    bool callOnce = false;
    bool withWeapon = true; // the crawl pose applies

    void OnStart() override;
    void OnUpdate() override;

    static void Reflect(TypeBuilder<ControllerWeapon>& t);

private:
    // Eases the holder toward a pose: rotation by `turn`, position by `move` (both of frame time).
    void Ease(const glm::vec3& euler, float turn, const glm::vec3& position, float move);
    void FadeTo(const std::string& clip);
};

} // namespace dz
