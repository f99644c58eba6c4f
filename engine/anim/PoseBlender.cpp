/*
 * Blends weighted samples into one value per channel, after ChannelTable has merged curves that
 * drive the same property. Resize comes first, then a pose runs Begin, BeginLayer, Add and
 * EndLayer for each layer, and Finish. Add gathers a layer's weighted sum, EndLayer moves its mean
 * into output and lowers remaining, and Finish fills the rest. The touched lists limit this work
 * to channels that got a sample.
 */
#include "engine/anim/PoseBlender.h"

#include <algorithm>

namespace dz {
namespace {

glm::vec4 Identity(CurveProperty p) {
    switch (p) {
    case CurveProperty::Rotation:
        return glm::vec4(0, 0, 0, 1);
    case CurveProperty::Scale:
        return glm::vec4(1, 1, 1, 0);
    default:
        return glm::vec4(0);
    }
}

// Quaternions q and -q are the same turn; sum them on the same side so they do not cancel.
glm::vec4 Aligned(const glm::vec4& q, const glm::vec4& reference) {
    return glm::dot(q, reference) < 0 ? -q : q;
}

} // namespace

int ChannelTable::Add(const AnimationCurve& c) {
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& k = keys[i];
        if (k.property == c.property && k.path == c.path && k.component == c.component &&
            k.field == c.field) {
            return static_cast<int>(i);
        }
    }
    keys.push_back(ChannelKey{c.path, c.property, c.component, c.field, c.width});
    return static_cast<int>(keys.size() - 1);
}

bool ChannelTable::IsUnder(int i, std::string_view root) const {
    const std::string& p = keys[static_cast<size_t>(i)].path;
    if (root.empty()) {
        return true;
    }
    if (p.size() < root.size() || p.compare(0, root.size(), root) != 0) {
        return false;
    }
    // The next character must be a slash, so root "Spine" covers "Spine/Neck" but not "Spine2".
    return p.size() == root.size() || p[root.size()] == '/';
}

void PoseBlender::Resize(const ChannelTable& table) {
    const size_t n = static_cast<size_t>(table.Size());
    const size_t old = rest.size();
    rest.resize(n);
    rotation.resize(n);
    for (size_t i = 0; i < n; ++i) {
        rotation[i] = table.IsRotation(static_cast<int>(i)) ? 1 : 0;
        // Only channels past the old size get the identity, so rest values the owner has filled in
        // survive when the table grows.
        if (i >= old) {
            rest[i] = Identity(table.Key(static_cast<int>(i)).property);
        }
    }
    output.assign(n, glm::vec4(0));
    written.assign(n, 0);
    layerSum.assign(n, glm::vec4(0));
    layerWeight.assign(n, 0.0f);
    remaining.assign(n, 1.0f);
    layerTouched.clear();
    layerTouched.reserve(n);
    touched.clear();
    touched.reserve(n);
}

void PoseBlender::Begin() {
    for (int i : touched) {
        written[static_cast<size_t>(i)] = 0;
    }
    touched.clear();
}

void PoseBlender::BeginLayer() {
    layerTouched.clear();
}

void PoseBlender::Add(int channel, const glm::vec4& value, float weight) {
    if (weight <= 0) {
        return;
    }
    const size_t c = static_cast<size_t>(channel);
    if (!written[c]) {
        written[c] = 1;
        touched.push_back(channel);
        output[c] = glm::vec4(0);
        remaining[c] = 1.0f;
    }
    // Zero marks the first sample of this layer: EndLayer resets the weight, and only positive
    // weights get this far.
    if (layerWeight[c] == 0.0f) {
        layerTouched.push_back(channel);
        layerSum[c] = glm::vec4(0);
    }
    layerSum[c] += (rotation[c] ? Aligned(value, rest[c]) : value) * weight;
    layerWeight[c] += weight;
}

void PoseBlender::EndLayer(float weight) {
    weight = std::clamp(weight, 0.0f, 1.0f);
    for (int i : layerTouched) {
        const size_t c = static_cast<size_t>(i);
        const float sum = layerWeight[c];
        layerWeight[c] = 0.0f;
        // With layer weight 0.5, sample weights 0.6 + 0.6 count as 1, so an untouched channel
        // gives up 0.5 and leaves 0.5 for lower layers.
        const float take = weight * std::min(sum, 1.0f) * remaining[c];
        if (take <= 0) {
            continue;
        }
        glm::vec4 mean = layerSum[c] / sum;
        if (rotation[c]) {
            const float len = glm::length(mean);
            mean = len > 1e-8f ? mean / len : rest[c];
        }
        output[c] += mean * take;
        remaining[c] -= take;
    }
    layerTouched.clear();
}

void PoseBlender::Finish() {
    for (int i : touched) {
        const size_t c = static_cast<size_t>(i);
        if (remaining[c] > 0) {
            // A channel whose layers took 0.7 in all gets 0.3 of its rest value here.
            output[c] += (rotation[c] ? Aligned(rest[c], output[c]) : rest[c]) * remaining[c];
        }
        if (rotation[c]) {
            const float len = glm::length(output[c]);
            output[c] = len > 1e-8f ? output[c] / len : rest[c];
        }
    }
}

} // namespace dz
