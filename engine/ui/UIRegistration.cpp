// Registers the interface components and their enumerations with the reflection registry, so
// scene data can make them and name their fields.

#include "engine/core/World.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/TouchControls.h"
#include "engine/ui/UIControls.h"
#include "engine/ui/UIGraphics.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"

namespace dz {
namespace {

// The scenario timeline names touch joysticks by object path; the input layer asks here.
bool DeflectJoystickAtPath(std::string_view path, float x, float y) {
    World* world = World::Current();
    GameObject* obj = world ? world->FindByPath(path) : nullptr;
    Ref<TouchJoystick> stick = obj ? obj->GetComponent<TouchJoystick>() : Ref<TouchJoystick>();
    if (!stick)
        return false;
    stick->SetDeflection({x, y});
    return true;
}

const bool kStickResolver = (ScriptedInput::SetStickResolver(&DeflectJoystickAtPath), true);

} // namespace

DZ_REGISTER_ENUM(CanvasScaleMode, {"ConstantPixelSize", 0}, {"ScaleWithScreenSize", 1})
DZ_REGISTER_ENUM(FillMethod, {"Horizontal", 0}, {"Vertical", 1})
DZ_REGISTER_ENUM(TextAnchor, {"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                 {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                 {"LowerRight", 8})
DZ_REGISTER_ENUM(TouchStickMode, {"Stick", 0}, {"Drag", 1})

DZ_REGISTER_COMPONENT(Canvas)
DZ_REGISTER_COMPONENT(UIRect)
DZ_REGISTER_COMPONENT(UIPanel)
DZ_REGISTER_COMPONENT(UIImage)
DZ_REGISTER_COMPONENT(UIText)
DZ_REGISTER_COMPONENT(UIButton)
DZ_REGISTER_COMPONENT(UISlider)
DZ_REGISTER_COMPONENT(UIInputField)
DZ_REGISTER_COMPONENT(UIScrollList)
DZ_REGISTER_COMPONENT(TouchJoystick)
DZ_REGISTER_COMPONENT(TouchButton)
DZ_REGISTER_COMPONENT(TouchCanvas)
DZ_REGISTER_COMPONENT(CursorFreeWhileShown)

} // namespace dz
