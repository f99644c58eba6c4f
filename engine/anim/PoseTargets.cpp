/*
 * Ties the channels of a pose to objects and component fields in the scene. Bind resolves each
 * channel once and reads the scene's current value as its rest value; Apply later writes the
 * blended values back. The objects and fields lists run parallel to the channel table, so one
 * index means the same channel in the table, the pose and both lists, and Bind has to run again
 * when the table changes. Clip events go a separate way, as messages to an object.
 */
#include "engine/anim/PoseTargets.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"
#include "engine/core/Value.h"

#include <algorithm>

namespace dz {
namespace {

glm::vec4 RestOf(GameObject* o, const ChannelKey& key) {
    const Transform& t = o->transform;
    switch (key.property) {
    case CurveProperty::Position:
        return glm::vec4(t.localPosition(), 0);
    case CurveProperty::Rotation: {
        const glm::quat q = t.localRotation();
        return glm::vec4(q.x, q.y, q.z, q.w);
    }
    case CurveProperty::Scale:
        return glm::vec4(t.localScale(), 0);
    case CurveProperty::Float:
        break;
    }
    return glm::vec4(0);
}

// Which field types a field curve of `width` numbers may drive.
bool FitsWidth(FieldType type, int width) {
    switch (type) {
    case FieldType::Float:
    case FieldType::Double:
    case FieldType::Int:
    case FieldType::Bool:
        return width == 1;
    case FieldType::Vec2:
        return width == 2;
    case FieldType::Vec3:
        return width == 3;
    case FieldType::Vec4:
    case FieldType::Color:
        return width == 4;
    default:
        return false;
    }
}

const char* WidthKind(int width) {
    switch (width) {
    case 2:
        return "two-number (vector)";
    case 3:
        return "three-number (vector)";
    case 4:
        return "four-number (vector or colour)";
    default:
        return "number";
    }
}

// A field's current value as a channel value (its rest pose).
glm::vec4 AsChannel(const Value& v) {
    double d = 0;
    if (v.AsNumber(d))
        return glm::vec4(static_cast<float>(d), 0, 0, 0);
    // Bools blend as 1 and 0: a true sample at weight 0.6 over a false rest value gives 0.6, which
    // FromChannel reads as true, while 0.4 reads as false.
    if (const bool* b = v.As<bool>())
        return glm::vec4(*b ? 1.0f : 0.0f, 0, 0, 0);
    if (const glm::vec2* p = v.As<glm::vec2>())
        return glm::vec4(*p, 0, 0);
    if (const glm::vec3* p = v.As<glm::vec3>())
        return glm::vec4(*p, 0);
    if (const glm::vec4* p = v.As<glm::vec4>())
        return *p;
    if (const Color* c = v.As<Color>())
        return glm::vec4(c->r, c->g, c->b, c->a);
    return glm::vec4(0);
}

// A blended channel value in the field's own kind (bools read above 0.5 as true).
Value FromChannel(FieldType type, const glm::vec4& v) {
    switch (type) {
    case FieldType::Bool:
        return Value(v.x > 0.5f);
    case FieldType::Vec2:
        return Value(glm::vec2(v));
    case FieldType::Vec3:
        return Value(glm::vec3(v));
    case FieldType::Vec4:
        return Value(v);
    case FieldType::Color:
        return Value(Color{v.x, v.y, v.z, v.w});
    // Float, Double and Int fields all take the number in x, with no rounding here.
    default:
        return Value(v.x);
    }
}

} // namespace

void DeliverClipEvent(GameObject& object, const ClipEvent& ev, std::vector<MessageId>& unreceived,
                      const char* playerKind) {
    const MessageArg arg = ev.hasFloat ? MessageArg(ev.floatParameter) : MessageArg();
    // The message goes out on each call; the list only holds back a repeated warning. It is
    // searched only after a message found no receiver, so delivered events don't pay for it.
    if (SendMessage(object, ev.message, arg) == 0 &&
        std::find(unreceived.begin(), unreceived.end(), ev.message) == unreceived.end()) {
        unreceived.push_back(ev.message);
        Log::Warning(std::string(playerKind) + " on '" + object.name + "': clip event '" + ev.function +
                     "' has no receiver");
    }
}

// Rest values are read from the scene as it stands, so binding while the objects are posed by an
// animation makes that pose the rest pose. A channel that can't be resolved doesn't stop the
// others.
void PoseTargets::Bind(GameObject& root, const ChannelTable& table, PoseBlender& pose,
                       const std::string& owner) {
    pose.Resize(table);
    const size_t n = static_cast<size_t>(table.Size());
    // Both lists are cleared before resolving, so a channel that fails below keeps an empty
    // reference and not a target from an earlier Bind.
    objects.assign(n, Ref<GameObject>());
    fields.assign(n, FieldTarget{});
    for (size_t i = 0; i < n; ++i) {
        const ChannelKey& key = table.Key(static_cast<int>(i));
        GameObject* o = key.path.empty() ? &root : root.FindDescendant(key.path);
        if (!o) {
            Log::Warning(owner + ": animated path '" + key.path + "' names no object below '" + root.name +
                         "'");
            continue;
        }
        objects[i] = Ref<GameObject>(o);
        if (key.property != CurveProperty::Float) {
            pose.rest[i] = RestOf(o, key);
            continue;
        }
        const TypeInfo* type = TypeRegistry::Get().Find(key.component);
        const FieldInfo* field = type ? type->FindField(key.field) : nullptr;
        // The width check matters because FromChannel builds the value from the field's type
        // alone: a one-number curve on a Vec3 field would write zeros into y and z.
        if (!field || !field->set || field->readOnly || !FitsWidth(field->desc.type, key.width)) {
            Log::Warning(owner + ": animated field " + key.component + "." + key.field + " on '" + o->name +
                         "' is not a writable " + WidthKind(key.width) + " field");
            // The empty reference makes Apply skip this channel. Without it Apply would follow the
            // null type and field pointers still held in fields.
            objects[i].Reset();
            continue;
        }
        fields[i] = {type, field};
        if (void* target = dz::FieldTarget(*o, *type))
            pose.rest[i] = AsChannel(field->get(target));
    }
}

void PoseTargets::Apply(const ChannelTable& table, const PoseBlender& pose) {
    // The shorter length bounds the loop, so a pose resized since Bind can't index past objects.
    const size_t n = std::min(objects.size(), static_cast<size_t>(pose.Size()));
    for (size_t i = 0; i < n; ++i) {
        if (!pose.Written(static_cast<int>(i))) {
            continue;
        }
        GameObject* o = objects[i].Get();
        if (!o) {
            continue;
        }
        const glm::vec4& v = pose.output[i];
        switch (table.Key(static_cast<int>(i)).property) {
        case CurveProperty::Position:
            o->transform.SetLocalPosition(glm::vec3(v));
            break;
        case CurveProperty::Rotation:
            // Channels hold rotations as x, y, z, w, while this constructor takes w first; RestOf
            // does the opposite reordering.
            o->transform.SetLocalRotation(glm::quat(v.w, v.x, v.y, v.z));
            break;
        case CurveProperty::Scale:
            o->transform.SetLocalScale(glm::vec3(v));
            break;
        case CurveProperty::Float:
            // The component is looked up again for each write instead of keeping a raw pointer
            // from Bind, and a null result skips the write.
            if (void* target = dz::FieldTarget(*o, *fields[i].type))
                fields[i].field->set(target, FromChannel(fields[i].field->desc.type, v), scratch);
            break;
        }
    }
}

} // namespace dz
