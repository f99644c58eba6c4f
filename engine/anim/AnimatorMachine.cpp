/*
 * Runs a controller's state machine: each layer keeps a playing state and, during a transition, a
 * second one that fades in. SetController must come first, as it builds the parameter values,
 * layers, motion table and channels that the rest index into. Update then moves time on, collects
 * events and root motion, and ends or starts transitions; Evaluate samples the result into a pose
 * without changing any time, so it belongs after Update. Time is normalised and unwrapped: 2.25 is
 * a quarter into the third loop. The weight scratch vector is shared, so a nested call that
 * computes weights overwrites it.
 */
#include "engine/anim/AnimatorMachine.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>

namespace dz {
namespace {

// Curve values hold a quaternion as x, y, z, w, while the glm constructor takes w first.
glm::quat ToQuat(const glm::vec4& v) {
    return glm::quat(v.w, v.x, v.y, v.z);
}

} // namespace

bool AnimatorStateInfo::IsName(std::string_view n) const {
    const int h = StringToHash(n);
    return h == nameHash || h == fullPathHash;
}

// Starts over completely: parameter values, layer weights and playing states return to the
// controller's defaults, and null leaves a machine with no layers. speed and applyRootMotion are
// not touched.
void AnimatorMachine::SetController(ControllerPtr c) {
    controller = std::move(c);
    params.clear();
    layers.clear();
    motionTable.clear();
    channels = ChannelTable();
    if (!controller) {
        return;
    }
    for (const auto& p : controller->parameters) {
        params.push_back(p.defaultValue);
    }
    for (const auto& ld : controller->layers) {
        Layer layer;
        // Points into the controller, which stays valid because the machine's shared pointer keeps
        // the controller alive.
        layer.def = &ld;
        layer.weight = ld.weight;
        layer.current.state = ld.defaultState;
        for (const auto& st : ld.states) {
            std::vector<int> ids;
            for (const auto& m : st.motions) {
                Motion mo;
                mo.clip = m.clip;
                mo.channelOfCurve.resize(m.clip->curves.size());
                for (size_t c = 0; c < m.clip->curves.size(); ++c) {
                    const AnimationCurve& curve = m.clip->curves[c];
                    const int ch = channels.Add(curve);
                    // An empty mask lets the layer drive everything; otherwise one matching path
                    // is enough. Curves outside the mask still get a channel but are recorded as
                    // -1, which SampleState skips.
                    bool inMask = ld.mask.empty();
                    for (const auto& path : ld.mask) {
                        inMask |= channels.IsUnder(ch, path);
                    }
                    mo.channelOfCurve[c] = inMask ? ch : -1;
                    // Root curves are remembered by their index in the clip and regardless of the
                    // mask, because AddRootMotion reads them directly and not through the
                    // channels.
                    if (curve.path == controller->rootMotionPath) {
                        if (curve.property == CurveProperty::Position) {
                            mo.rootPosition = static_cast<int>(c);
                        } else if (curve.property == CurveProperty::Rotation) {
                            mo.rootRotation = static_cast<int>(c);
                        }
                    }
                }
                // The outer index of layer.motions is the state and the inner one the motion
                // within it, so a state without clips must get its empty list too.
                ids.push_back(static_cast<int>(motionTable.size()));
                motionTable.push_back(std::move(mo));
            }
            layer.motions.push_back(std::move(ids));
        }
        layers.push_back(std::move(layer));
    }
}

int AnimatorMachine::ParameterIndex(std::string_view name) const {
    const int i = controller ? controller->FindParameter(name) : -1;
    if (i < 0 && controller) {
        Log::Warning("animator " + controller->name + ": no parameter named '" + std::string(name) + "'");
    }
    return i;
}

// Out-of-range indices are ignored, so the -1 of an unknown name can be passed in. NaN is dropped
// because it would fail every comparison in MotionWeights and leave a blend with all weights at 0.
void AnimatorMachine::SetFloat(int p, float v) {
    if (p >= 0 && p < static_cast<int>(params.size()) && std::isfinite(v)) {
        params[static_cast<size_t>(p)] = v;
    }
}

float AnimatorMachine::GetFloat(int p) const {
    return p >= 0 && p < static_cast<int>(params.size()) ? params[static_cast<size_t>(p)] : 0.0f;
}

void AnimatorMachine::SetLayerWeight(int layer, float w) {
    if (layer > 0 && layer < LayerCount() && std::isfinite(w)) {
        layers[static_cast<size_t>(layer)].weight = std::clamp(w, 0.0f, 1.0f);
    }
}

float AnimatorMachine::LayerWeight(int layer) const {
    return layer >= 0 && layer < LayerCount() ? layers[static_cast<size_t>(layer)].weight : 0.0f;
}

float AnimatorMachine::StateSpeed(const AnimatorStateDef& s) const {
    float v = s.speed;
    if (s.speedParameter >= 0) {
        v *= params[static_cast<size_t>(s.speedParameter)];
    }
    return v;
}

// Gives one weight per motion, adding up to 1 when there are motions. Without a blend parameter
// the first motion gets it all; outside the threshold range the nearest end does. Thresholds 0, 2,
// 6 with a value of 3 give (3 - 2) / (6 - 2) = 0.25, so the weights are 0, 0.75 and 0.25.
// Thresholds must be in ascending order.
void AnimatorMachine::MotionWeights(const AnimatorStateDef& s, std::vector<float>& out) const {
    const size_t n = s.motions.size();
    out.assign(n, 0.0f);
    if (n == 0) {
        return;
    }
    if (n == 1 || s.blendParameter < 0) {
        out[0] = 1;
        return;
    }
    const float v = params[static_cast<size_t>(s.blendParameter)];
    if (v <= s.motions.front().threshold) {
        out.front() = 1;
        return;
    }
    if (v >= s.motions.back().threshold) {
        out.back() = 1;
        return;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const float a = s.motions[i].threshold, b = s.motions[i + 1].threshold;
        if (v >= a && v <= b) {
            const float f = b > a ? (v - a) / (b - a) : 0.0f;
            out[i] = 1 - f;
            out[i + 1] = f;
            return;
        }
    }
}

// The weighted mean of the clip lengths in seconds: 0.75 of a 1 s clip and 0.25 of a 0.6 s clip
// make 0.9 s. A state with no motion or zero length counts as 1 s, so AdvancePlaying never divides
// by 0.
float AnimatorMachine::StateLength(const Layer& layer, int state) const {
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(state)];
    MotionWeights(s, weightScratch);
    float len = 0;
    for (size_t i = 0; i < s.motions.size(); ++i) {
        len += weightScratch[i] * s.motions[i].clip->length;
    }
    return len > 0 ? len : 1.0f;
}

void AnimatorMachine::AdvancePlaying(Layer& layer, Playing& p, float dt) {
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(p.state)];
    p.previousTime = p.normalizedTime;
    // The clips of a blend share this one normalised time, so clips of different lengths stay in
    // step. It isn't wrapped, because exit times, events and root motion need to see whole loops
    // pass.
    p.normalizedTime += dt * StateSpeed(s) / StateLength(layer, p.state);
}

// An empty condition list holds. Triggers and bools are floats here too and count as set when they
// aren't 0; equality is exact.
bool AnimatorMachine::ConditionsHold(const AnimatorTransitionDef& t) const {
    for (const auto& c : t.conditions) {
        const float v = params[static_cast<size_t>(c.parameter)];
        bool ok = false;
        switch (c.mode) {
        case ConditionMode::If:
            ok = v != 0;
            break;
        case ConditionMode::IfNot:
            ok = v == 0;
            break;
        case ConditionMode::Greater:
            ok = v > c.threshold;
            break;
        case ConditionMode::Less:
            ok = v < c.threshold;
            break;
        case ConditionMode::Equals:
            ok = v == c.threshold;
            break;
        case ConditionMode::NotEqual:
            ok = v != c.threshold;
            break;
        }
        if (!ok) {
            return false;
        }
    }
    return true;
}

bool AnimatorMachine::ExitTimeReached(const Layer& layer, const AnimatorTransitionDef& t) const {
    if (!t.hasExitTime) {
        return true;
    }
    const Playing& p = layer.current;
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(p.state)];
    if (s.loop && t.exitTime < 1) {
        // Once in every loop, from the exit time to the loop's end.
        const float frac = p.normalizedTime - std::floor(p.normalizedTime);
        // Catches a frame that jumps over the window. With exit time 0.75 and a step from 0.7 to
        // 1.1 the fraction is only 0.1, but floor(0.35) = 0 exceeds floor(-0.05) = -1.
        const bool crossed =
            std::floor(p.normalizedTime - t.exitTime) > std::floor(p.previousTime - t.exitTime);
        return frac >= t.exitTime || crossed;
    }
    // A looping state gets here with exit times of 1 or more, which count loops: 2.5 means after
    // two and a half.
    return p.normalizedTime >= t.exitTime;
}

void AnimatorMachine::StartTransition(Layer& layer, const AnimatorTransitionDef& t) {
    // Layers are updated in order and share the parameters, so a trigger used up by a lower layer
    // is no longer seen by the higher ones.
    for (const auto& c : t.conditions) {
        if (controller->parameters[static_cast<size_t>(c.parameter)].type == ParamType::Trigger) {
            params[static_cast<size_t>(c.parameter)] = 0; // a trigger is used up by the transition it fires
        }
    }
    Playing target;
    target.state = t.to;
    target.normalizedTime = target.previousTime = t.offset;
    // Update and Evaluate divide by transitionDuration, so inTransition may only be set with a
    // duration above 0; zero switches at once.
    if (t.duration <= 0) {
        layer.current = target;
        layer.inTransition = false;
    } else {
        layer.next = target;
        layer.inTransition = true;
        layer.transitionTime = 0;
        layer.transitionDuration = t.duration;
    }
}

void AnimatorMachine::Update(float dt) {
    // Last frame's results are cleared before the early return, so a rejected dt gives no events
    // and no motion instead of repeating old ones.
    events.clear();
    deltaPosition = glm::vec3(0);
    deltaRotation = glm::quat(1, 0, 0, 0);
    rootRotationSum = glm::vec4(0);
    if (!controller || !std::isfinite(dt) || dt < 0) {
        return;
    }
    // Scaling here speeds up fades along with the clips, as transitionTime advances by the same
    // value.
    dt *= speed;
    for (size_t li = 0; li < layers.size(); ++li) {
        Layer& layer = layers[li];
        AdvancePlaying(layer, layer.current, dt);
        if (layer.inTransition) {
            AdvancePlaying(layer, layer.next, dt);
            layer.transitionTime += dt;
        }
        // 0.05 s into a 0.2 s fade gives 0.25, so current counts for 0.75 and next for 0.25.
        const float blend =
            layer.inTransition ? std::min(1.0f, layer.transitionTime / layer.transitionDuration) : 0.0f;
        AddStateEvents(layer, layer.current, 1 - blend);
        if (layer.inTransition) {
            AddStateEvents(layer, layer.next, blend);
        }
        if (li == 0 && applyRootMotion) {
            AddRootMotion(layer, layer.current, 1 - blend);
            if (layer.inTransition) {
                AddRootMotion(layer, layer.next, blend);
            }
        }
        layer.current.fresh = false;
        layer.next.fresh = false;
        // Ending the fade before the search below lets the state just reached leave again in the
        // same update. No transition is looked for while a fade runs, so only Play and CrossFade
        // can break into it.
        if (layer.inTransition && layer.transitionTime >= layer.transitionDuration) {
            layer.current = layer.next;
            layer.inTransition = false;
        }
        if (!layer.inTransition) {
            for (const auto& t : layer.def->transitions) {
                if (t.from >= 0 && t.from != layer.current.state) {
                    continue;
                }
                // Without this, an any-state transition whose conditions stay true would restart
                // its own target over and over.
                if (t.from < 0 && t.to == layer.current.state && !t.canTransitionToSelf) {
                    continue;
                }
                if (ExitTimeReached(layer, t) && ConditionsHold(t)) {
                    StartTransition(layer, t);
                    break;
                }
            }
        }
    }
    // Normalising the weighted sum of quaternions gives the mean turn. With no contribution the
    // length is 0 and deltaRotation stays the identity set above.
    const float len = glm::length(rootRotationSum);
    if (len > 1e-8f) {
        deltaRotation = ToQuat(rootRotationSum / len);
    }
}

// During a fade both states pass events; the weight only decides whether a state takes part at
// all.
void AnimatorMachine::AddStateEvents(const Layer& layer, const Playing& p, float stateWeight) {
    if (stateWeight <= 0) {
        return;
    }
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(p.state)];
    MotionWeights(s, weightScratch);
    // A blend passes the events of its strongest clip only, so a walk-run blend steps once.
    size_t best = 0;
    for (size_t i = 1; i < weightScratch.size(); ++i) {
        if (weightScratch[i] > weightScratch[best]) {
            best = i;
        }
    }
    if (s.motions.empty()) {
        return;
    }
    const AnimationClip& clip = *s.motions[best].clip;
    // Times are seconds that count on across loops: 0.9 to 1.2 on a 2 s clip becomes 1.8 to 2.4.
    // The state's loop flag decides the wrapping, not the clip's own wrap mode.
    CollectEventPasses(clip, s.loop ? WrapMode::Loop : WrapMode::Once, p.previousTime * clip.length,
                       p.normalizedTime * clip.length, p.fresh, passes);
    for (const auto& pass : passes) {
        events.push_back({&clip.events[static_cast<size_t>(pass.second)]});
    }
}

void AnimatorMachine::AddRootMotion(const Layer& layer, const Playing& p, float weight) {
    if (weight <= 0) {
        return;
    }
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(p.state)];
    MotionWeights(s, weightScratch);
    const auto& ids = layer.motions[static_cast<size_t>(p.state)];
    for (size_t i = 0; i < ids.size(); ++i) {
        const float w = weight * weightScratch[i];
        const Motion& m = motionTable[static_cast<size_t>(ids[i])];
        if (w <= 0 || (m.rootPosition < 0 && m.rootRotation < 0)) {
            continue;
        }
        const float len = m.clip->length;
        float t0 = p.previousTime, t1 = p.normalizedTime;
        float wraps = 0;
        if (s.loop) {
            // Counts the loop boundaries passed: a step from 0.9 to 1.2 gives 1, with t0 = 0.9 and
            // t1 = 0.2. For a root moving steadily 2 m per loop the position step below is then
            // 0.4 - 1.8 + 2 = 0.6 m, as 0.3 of a loop should be. Running backwards makes it
            // negative.
            wraps = std::floor(t1) - std::floor(t0);
            t0 -= std::floor(t0);
            t1 -= std::floor(t1);
        } else {
            // Past the end both times clamp to 1, so a finished state adds no movement.
            t0 = std::clamp(t0, 0.0f, 1.0f);
            t1 = std::clamp(t1, 0.0f, 1.0f);
        }
        glm::quat r0(1, 0, 0, 0), r1(1, 0, 0, 0), cycle(1, 0, 0, 0);
        if (m.rootRotation >= 0) {
            const AnimationCurve& c = m.clip->curves[static_cast<size_t>(m.rootRotation)];
            r0 = ToQuat(c.Evaluate(t0 * len));
            r1 = ToQuat(c.Evaluate(t1 * len));
            cycle = glm::inverse(ToQuat(c.Evaluate(0))) * ToQuat(c.Evaluate(len));
        }
        // Turn over the frame, in the frame the root had at its start.
        glm::quat turn = glm::inverse(r0) * r1;
        for (int k = 0; k < static_cast<int>(std::abs(wraps)); ++k) {
            turn = wraps > 0 ? turn * cycle : turn * glm::inverse(cycle);
        }
        if (m.rootPosition >= 0) {
            const AnimationCurve& c = m.clip->curves[static_cast<size_t>(m.rootPosition)];
            const glm::vec3 p0 = glm::vec3(c.Evaluate(t0 * len)), p1 = glm::vec3(c.Evaluate(t1 * len));
            const glm::vec3 perCycle = glm::vec3(c.Evaluate(len)) - glm::vec3(c.Evaluate(0));
            // Undoing r0 expresses the step relative to the root's own heading at the start of the
            // frame, not the heading the clip has built up.
            deltaPosition += (glm::inverse(r0) * (p1 - p0 + perCycle * wraps)) * w;
        }
        glm::vec4 q(turn.x, turn.y, turn.z, turn.w);
        // q and -q are the same rotation, but added with opposite signs they would cancel. Keeping
        // w at 0 or above gives the shares of all clips a consistent sign.
        if (q.w < 0) {
            q = -q;
        }
        rootRotationSum += q * w;
    }
}

float AnimatorMachine::WrappedClipTime(const AnimatorStateDef& s, const Motion& m, float nt) const {
    // With a 2 s clip, 2.25 gives 0.5 s when looping and 2 s otherwise, so a finished state holds
    // its last frame.
    const float f = s.loop ? nt - std::floor(nt) : std::clamp(nt, 0.0f, 1.0f);
    return f * m.clip->length;
}

void AnimatorMachine::SampleState(PoseBlender& pose, const Layer& layer, const Playing& p, float weight) {
    if (weight <= 0) {
        return;
    }
    const AnimatorStateDef& s = layer.def->states[static_cast<size_t>(p.state)];
    MotionWeights(s, weightScratch);
    const auto& ids = layer.motions[static_cast<size_t>(p.state)];
    for (size_t i = 0; i < ids.size(); ++i) {
        const float w = weight * weightScratch[i];
        if (w <= 0) {
            continue;
        }
        const Motion& m = motionTable[static_cast<size_t>(ids[i])];
        const float t = WrappedClipTime(s, m, p.normalizedTime);
        for (size_t c = 0; c < m.channelOfCurve.size(); ++c) {
            const int ch = m.channelOfCurve[c];
            // Root curves are left out while root motion is applied, because their movement is
            // handed out as a delta and would otherwise count twice. This holds for every layer,
            // though only the base feeds the delta.
            if (ch < 0 || ch >= pose.Size() ||
                (applyRootMotion &&
                 (static_cast<int>(c) == m.rootPosition || static_cast<int>(c) == m.rootRotation))) {
                continue;
            }
            pose.Add(ch, m.clip->curves[c].Evaluate(t), w);
        }
    }
}

void AnimatorMachine::Evaluate(PoseBlender& pose) {
    pose.Begin();
    // Goes from the top layer down to the base; testing k before the decrement keeps the unsigned
    // counter from wrapping.
    for (size_t k = layers.size(); k-- > 0;) {
        const Layer& layer = layers[k];
        const float w = k == 0 ? 1.0f : layer.weight;
        if (w <= 0) {
            continue;
        }
        const float blend =
            layer.inTransition ? std::min(1.0f, layer.transitionTime / layer.transitionDuration) : 0.0f;
        pose.BeginLayer();
        SampleState(pose, layer, layer.current, 1 - blend);
        if (layer.inTransition) {
            SampleState(pose, layer, layer.next, blend);
        }
        pose.EndLayer(w);
    }
    pose.Finish();
}

AnimatorStateInfo AnimatorMachine::InfoOf(const Layer& l, const Playing& p) const {
    const AnimatorStateDef& s = l.def->states[static_cast<size_t>(p.state)];
    return {s.nameHash,    s.fullPathHash, s.tagHash, p.normalizedTime, StateLength(l, p.state),
            StateSpeed(s), s.loop,         &s};
}

AnimatorStateInfo AnimatorMachine::CurrentState(int layer) const {
    if (layer < 0 || layer >= LayerCount()) {
        return {};
    }
    const Layer& l = layers[static_cast<size_t>(layer)];
    return InfoOf(l, l.current);
}

// IsInTransition also does the range check, and next is meaningful only while it returns true.
AnimatorStateInfo AnimatorMachine::NextState(int layer) const {
    if (!IsInTransition(layer)) {
        return {};
    }
    const Layer& l = layers[static_cast<size_t>(layer)];
    return InfoOf(l, l.next);
}

bool AnimatorMachine::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && layers[static_cast<size_t>(layer)].inTransition;
}

int AnimatorMachine::FindStateByName(const Layer& layer, std::string_view name) const {
    const int h = StringToHash(name);
    for (size_t i = 0; i < layer.def->states.size(); ++i) {
        if (layer.def->states[i].nameHash == h || layer.def->states[i].fullPathHash == h) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Cuts to the state at once and drops a running fade. On false, for a bad layer or an unknown
// state, nothing has changed.
bool AnimatorMachine::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0 || layer >= LayerCount()) {
        return false;
    }
    Layer& l = layers[static_cast<size_t>(layer)];
    const int s = FindStateByName(l, state);
    if (s < 0) {
        return false;
    }
    l.current = Playing{s, normalizedTime, normalizedTime, true};
    l.inTransition = false;
    return true;
}

bool AnimatorMachine::CrossFade(std::string_view state, float seconds, int layer, float normalizedTime) {
    if (layer < 0 || layer >= LayerCount()) {
        return false;
    }
    Layer& l = layers[static_cast<size_t>(layer)];
    // This transition is made up on the spot and has no conditions, so it uses up no trigger. A
    // time that is negative or not finite becomes 0, which StartTransition treats as a cut.
    AnimatorTransitionDef t;
    t.to = FindStateByName(l, state);
    if (t.to < 0) {
        return false;
    }
    t.duration = std::isfinite(seconds) ? std::max(0.0f, seconds) : 0.0f;
    t.offset = normalizedTime;
    StartTransition(l, t);
    return true;
}

} // namespace dz
