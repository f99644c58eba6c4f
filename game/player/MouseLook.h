#pragma once
// Turning the view. The player carries three MouseLookNew copies: yaw on the player object and
// pitch on the main and on the weapon camera. The rate follows the HUD's sensitivity, halves when
// prone, follows the time scale and scales with the first camera's field of view, so a zoomed
// view turns more slowly. Weapon recoil pushes the angles through offsetX/offsetY for kickTime
// seconds, after which the offsets die away. JSmouseLookNew is the plain look for other objects.

#include "engine/core/Component.h"

#include <vector>

namespace dz {

class Camera;
class HUDManager;
class PlayerController;

enum class RotationAxes { MouseXAndY = 0, MouseX = 1, MouseY = 2 };
enum class RotationAxes2 { MouseX = 0, MouseY = 1, MouseXandY = 2 };

// Asks the input layer whether the cursor is locked and always answers true: the look,
// inventory and sway gates that test it therefore always pass. Writing it changes nothing.
class ScreenLock {
public:
    static bool lockCursor();
    static void SetLockCursor(bool locked);
};

class MouseLookNew : public Component {
public:
    RotationAxes axes = RotationAxes::MouseXAndY;

private:
    float sensitivity = 0.0f;
    float minimumX = -360.0f;
    float maximumX = 360.0f;
    float minimumY = 0.0f;
    float maximumY = 0.0f;

public:
    float normalMinimumY = -90.0f;
    float normalMaximumY = 85.0f;
    float proneMinimumY = -20.0f;
    float proneMaximumY = 40.0f;

private:
    float rotationX = 0.0f;
    float rotationY = 0.0f;

public:
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float kickTime = 0.0f;
    Ref<Camera> FirstCamera;
    std::vector<Ref<Camera>> SecondCamera;
    Ref<HUDManager> HUD;
    Ref<PlayerController> controllerScript;

private:
    glm::quat originalRotation{1, 0, 0, 0};

public:
    // The angle brought into [-360, 360] by one turn, then clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<MouseLookNew>& t);

private:
    void CopyToSecondCameras();
};

class JSmouseLookNew : public Component {
public:
    RotationAxes2 axes = RotationAxes2::MouseX;
    float sensitivityX = 0.0f;
    float sensitivityY = 0.0f;
    float minimumX = 0.0f;
    float maximumX = 0.0f;
    float minimumY = 0.0f;
    float maximumY = 0.0f;
    float rotationX = 0.0f;
    float rotationY = 0.0f;
    glm::quat originalRotation{1, 0, 0, 0};

    static float ClampAngle(float angle, float min, float max) {
        return MouseLookNew::ClampAngle(angle, min, max);
    }

    void OnStart() override;
    void OnUpdate() override;
    static void Reflect(TypeBuilder<JSmouseLookNew>& t);
};

} // namespace dz
