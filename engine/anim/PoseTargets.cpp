#include "engine/anim/PoseTargets.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/Reflection.h"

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

} // namespace

void DeliverClipEvent(GameObject& object, const ClipEvent& ev, std::vector<MessageId>& unreceived,
                      const char* playerKind) {
    const MessageArg arg = ev.hasFloat ? MessageArg(ev.floatParameter) : MessageArg();
    if (SendMessage(object, ev.message, arg) == 0 &&
        std::find(unreceived.begin(), unreceived.end(), ev.message) == unreceived.end()) {
        unreceived.push_back(ev.message);
        Log::Warning(std::string(playerKind) + " on '" + object.name + "': clip event '" + ev.function +
                     "' has no receiver");
    }
}

void PoseTargets::Bind(GameObject& root, const ChannelTable& table, PoseBlender& pose,
                       const std::string& owner) {
    pose.Resize(table);
    const size_t n = static_cast<size_t>(table.Size());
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
        if (!field || !field->set || field->readOnly ||
            (field->desc.type != FieldType::Float && field->desc.type != FieldType::Double &&
             field->desc.type != FieldType::Int && field->desc.type != FieldType::Bool)) {
            Log::Warning(owner + ": animated field " + key.component + "." + key.field + " on '" + o->name +
                         "' is not a writable number field");
            objects[i].Reset();
            continue;
        }
        fields[i] = {type, field};
        if (void* target = dz::FieldTarget(*o, *type)) {
            double d = 0;
            const Value current = field->get(target);
            if (current.AsNumber(d)) {
                pose.rest[i] = glm::vec4(static_cast<float>(d), 0, 0, 0);
            } else if (const bool* b = current.As<bool>()) {
                pose.rest[i] = glm::vec4(*b ? 1.0f : 0.0f, 0, 0, 0);
            }
        }
    }
}

void PoseTargets::Apply(const ChannelTable& table, const PoseBlender& pose) {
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
            o->transform.SetLocalRotation(glm::quat(v.w, v.x, v.y, v.z));
            break;
        case CurveProperty::Scale:
            o->transform.SetLocalScale(glm::vec3(v));
            break;
        case CurveProperty::Float:
            if (void* target = dz::FieldTarget(*o, *fields[i].type)) {
                if (fields[i].field->desc.type == FieldType::Bool) {
                    fields[i].field->set(target, Value(v.x > 0.5f), scratch);
                } else {
                    fields[i].field->set(target, Value(v.x), scratch);
                }
            }
            break;
        }
    }
}

} // namespace dz
