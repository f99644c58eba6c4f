#pragma once
// The channels a player drives (one per transform property or component field that any of its
// clips animates) and the weighted blend of clip samples into one pose, layer by layer.
//
// Layers are given from the highest down. Each layer's samples are summed per channel; a layer
// whose weights add up past 1 is normalised. A layer takes (layer weight × its summed weight,
// at most 1) of what is left of each channel, lower layers share the rest, and whatever no layer
// takes goes to the channel's rest value (its value when the player was bound). A channel that
// no sample touched is not written at all, so code may drive it.

#include "engine/anim/AnimationClip.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dz {

struct ChannelKey {
    std::string path;
    CurveProperty property = CurveProperty::Position;
    std::string component;
    std::string field;
    int width = 1; // numbers a field channel carries (the first curve's)
};

class ChannelTable {
public:
    // Index of the channel the curve drives, added when new.
    int Add(const AnimationCurve& curve);
    int Size() const { return static_cast<int>(keys.size()); }
    const ChannelKey& Key(int i) const { return keys[static_cast<size_t>(i)]; }
    bool IsRotation(int i) const { return keys[static_cast<size_t>(i)].property == CurveProperty::Rotation; }
    // True when the channel's path is `root` or lies below it.
    bool IsUnder(int i, std::string_view root) const;

private:
    std::vector<ChannelKey> keys;
};

class PoseBlender {
public:
    // Sizes the buffers for the table; rest values of new channels start as identity/zero.
    void Resize(const ChannelTable& table);
    int Size() const { return static_cast<int>(rest.size()); }

    std::vector<glm::vec4> rest;   // filled by the owner (bind pose)
    std::vector<glm::vec4> output; // valid where Written(i)

    void Begin();
    void BeginLayer();
    void Add(int channel, const glm::vec4& value, float weight);
    void EndLayer(float layerWeight);
    void Finish();

    bool Written(int i) const { return written[static_cast<size_t>(i)] != 0; }

private:
    std::vector<uint8_t> rotation;
    std::vector<uint8_t> written;
    std::vector<glm::vec4> layerSum;
    std::vector<float> layerWeight;
    std::vector<float> remaining;
    std::vector<int> layerTouched;
    std::vector<int> touched;
};

} // namespace dz
