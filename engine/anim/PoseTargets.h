#pragma once
// Where a player's channels land in the scene: each transform channel on the object at its path
// below the animated object, each float channel on a reflected field of a component there.

#include "engine/anim/PoseBlender.h"
#include "engine/core/GameObject.h"

#include <string>
#include <vector>

namespace dz {

class TypeInfo;
struct FieldInfo;

class PoseTargets {
public:
    // Resolves every channel of the table below `root`, sizes the pose and takes the rest pose
    // from the scene. Paths that lead nowhere are logged once each, naming `owner`.
    void Bind(GameObject& root, const ChannelTable& table, PoseBlender& pose, const std::string& owner);
    // Writes the pose's written channels to their targets; targets that are gone are skipped.
    void Apply(const ChannelTable& table, const PoseBlender& pose);
    // The object a path leads to ("" is the root), or null.
    GameObject* Target(int channel) const { return objects[static_cast<size_t>(channel)].Get(); }

private:
    struct FieldTarget {
        const TypeInfo* type = nullptr;
        const FieldInfo* field = nullptr;
    };
    std::vector<Ref<GameObject>> objects;
    std::vector<FieldTarget> fields;
    std::string scratch;
};

// Calls the event's method on the object through a named message. An event nobody receives is
// logged once per name in `unreceived` (the player's own list), naming the player's kind.
void DeliverClipEvent(GameObject& object, const ClipEvent& event, std::vector<MessageId>& unreceived,
                      const char* playerKind);

} // namespace dz
