/*
 * Turns input names into small numbers and answers reads from the current input system's record. A
 * read by name goes through Slot, which maps the interned id to an index in that record; reads by
 * key code or mouse button skip that step. The down and up reads compare the current state with
 * the record's "before" arrays. Without a system, or for a name it does not know, a read gives 0
 * or false.
 */
#include "engine/input/Input.h"

#include "engine/input/InputSystem.h"

#include <deque>
#include <string>
#include <unordered_map>

namespace dz {
namespace {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// An id is the index of its name in names, and the keys of ids are views into those same strings.
// Nothing is removed, so an id keeps its meaning once given out.
struct InternTable {
    std::deque<std::string> names; // stable storage: views into it stay valid
    std::unordered_map<std::string_view, uint32_t, NameHash, std::equal_to<>> ids;
};

// Built on the first call, so an InputId constant set up during static initialisation in another
// file finds it ready.
InternTable& Table() {
    static InternTable table;
    return table;
}

enum Kind { kAxis = 0, kButton = 1, kKey = 2 };

const std::string kEmpty;

} // namespace

uint32_t InputId::Intern(std::string_view name) {
    InternTable& t = Table();
    auto it = t.ids.find(name);
    if (it != t.ids.end())
        return it->second;
    t.names.emplace_back(name);
    uint32_t id = static_cast<uint32_t>(t.names.size() - 1);
    // The key must view the stored copy: the caller's characters may be gone after this call.
    t.ids.emplace(t.names.back(), id);
    return id;
}

std::string_view InputId::NameOf(uint32_t value) {
    const InternTable& t = Table();
    return value < t.names.size() ? std::string_view(t.names[value]) : std::string_view();
}

InputSystem* Input::System() {
    return InputSystem::Current();
}

// Sets sys before any check, so a caller may use it whenever the result is not negative. A missing
// system or an invalid id gives -1 silently; a valid id without a slot is also reported.
static int Slot(InputId id, int kind, InputSystem*& sys) {
    sys = InputSystem::Current();
    if (sys == nullptr || !id.Valid())
        return -1;
    int s = kind == kAxis     ? sys->AxisSlot(id.Value())
            : kind == kButton ? sys->ButtonSlot(id.Value())
                              : sys->KeySlot(id.Value());
    if (s < 0)
        sys->ReportUnknown(id.Value(), kind);
    return s;
}

float Input::GetAxis(InputId axis) {
    InputSystem* sys;
    int s = Slot(axis, kAxis, sys);
    return s < 0 ? 0.0f : sys->Record().axes[s];
}

float Input::GetAxisRaw(InputId axis) {
    InputSystem* sys;
    int s = Slot(axis, kAxis, sys);
    return s < 0 ? 0.0f : sys->Record().axesRaw[s];
}

bool Input::GetButton(InputId b) {
    InputSystem* sys;
    int s = Slot(b, kButton, sys);
    return s >= 0 && sys->Record().buttons[s];
}

// A button held for three frames reads true in the first only, since from the second on
// buttonsBefore is set as well.
bool Input::GetButtonDown(InputId b) {
    InputSystem* sys;
    int s = Slot(b, kButton, sys);
    return s >= 0 && sys->Record().buttons[s] && !sys->Record().buttonsBefore[s];
}

bool Input::GetButtonUp(InputId b) {
    InputSystem* sys;
    int s = Slot(b, kButton, sys);
    return s >= 0 && !sys->Record().buttons[s] && sys->Record().buttonsBefore[s];
}

// A key's slot is its key code, so the named key reads hand over to the KeyCode versions.
bool Input::GetKey(InputId k) {
    InputSystem* sys;
    int s = Slot(k, kKey, sys);
    return s >= 0 && GetKey(static_cast<KeyCode>(s));
}

bool Input::GetKeyDown(InputId k) {
    InputSystem* sys;
    int s = Slot(k, kKey, sys);
    return s >= 0 && GetKeyDown(static_cast<KeyCode>(s));
}

bool Input::GetKeyUp(InputId k) {
    InputSystem* sys;
    int s = Slot(k, kKey, sys);
    return s >= 0 && GetKeyUp(static_cast<KeyCode>(s));
}

bool Input::GetKey(KeyCode k) {
    InputSystem* sys = InputSystem::Current();
    return sys && k < kKeyCount && sys->Record().keys[k];
}

bool Input::GetKeyDown(KeyCode k) {
    InputSystem* sys = InputSystem::Current();
    return sys && k < kKeyCount && sys->Record().keys[k] && !sys->Record().keysBefore[k];
}

bool Input::GetKeyUp(KeyCode k) {
    InputSystem* sys = InputSystem::Current();
    return sys && k < kKeyCount && !sys->Record().keys[k] && sys->Record().keysBefore[k];
}

// Mouse buttons are stored among the keys; the range test comes first so that MouseKey gets only
// valid numbers.
bool Input::GetMouseButton(int b) {
    return b >= 0 && b < kMouseButtonCount && GetKey(MouseKey(b));
}
bool Input::GetMouseButtonDown(int b) {
    return b >= 0 && b < kMouseButtonCount && GetKeyDown(MouseKey(b));
}
bool Input::GetMouseButtonUp(int b) {
    return b >= 0 && b < kMouseButtonCount && GetKeyUp(MouseKey(b));
}

glm::vec2 Input::MousePosition() {
    InputSystem* sys = InputSystem::Current();
    return sys ? sys->Record().mousePosition : glm::vec2(0.0f);
}

glm::vec2 Input::MouseDelta() {
    InputSystem* sys = InputSystem::Current();
    return sys ? sys->Record().mouseDelta : glm::vec2(0.0f);
}

float Input::MouseWheel() {
    InputSystem* sys = InputSystem::Current();
    return sys ? sys->Record().wheel : 0.0f;
}

const std::string& Input::InputString() {
    InputSystem* sys = InputSystem::Current();
    return sys ? sys->Record().text : kEmpty;
}

bool Input::CursorLocked() {
    InputSystem* sys = InputSystem::Current();
    return sys && sys->CursorLocked();
}

void Input::SetCursorLocked(bool locked) {
    if (InputSystem* sys = InputSystem::Current())
        sys->SetCursorLocked(locked);
}

} // namespace dz
