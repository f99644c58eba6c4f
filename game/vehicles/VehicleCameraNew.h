#pragma once
// The orbit camera that follows a vehicle: behind and above its target at a distance, turned
// with the mouse while the middle button is held, zoomed with the wheel, and swung back behind
// the target after a right click.

#include "engine/core/Component.h"

namespace dz {

class VehicleCameraNew : public Component {
public:
    Ref<GameObject> target;

private:
    Ref<GameObject> myTransform;

public:
    float targetHeight = 2.0f;
    float targetRight = 0.0f;
    float distance = 8.0f;
    bool prevButtonRight = true;
    float maxDistance = 20.0f;
    float minDistance = 3.0f;
    float xSpeed = 250.0f;
    float ySpeed = 120.0f;
    float yMinLimit = -10.0f;
    float yMaxLimit = 70.0f;
    float zoomRate = 1.0f;
    float rotationDampening = 3.0f;

private:
    float x = 0.0f;
    float y = 0.0f;
    float distmod = 0.0f;

public:
    void OnStart() override;
    void OnLateUpdate() override;
    static void Reflect(TypeBuilder<VehicleCameraNew>& t);
};

} // namespace dz
