/*
 * Suspends coroutines and resumes them at set points of the frame. An awaitable records in the
 * coroutine's promise what it waits for; the scheduler's passes scan the slots, compare that
 * record with the clock or a pass counter, and resume those that are due. A routine that ends or
 * is stopped goes through Finish, which frees its slot and wakes the routines waiting for it. A
 * resumed routine may start or stop others, so references to slots are not kept across a resume.
 */
#include "engine/core/Routine.h"

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/RoutineScheduler.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"

#include <exception>

namespace dz {
namespace {

RoutineScheduler& CurrentScheduler() {
    return World::Current()->Scheduler();
}

// Waits of seconds are compared with this slack so that a wait of exactly N frames' worth of
// fixed frame time resumes on frame N, not one later through summation error.
constexpr double kTimeSlack = 1e-7;

} // namespace

// Swallowing the exception lets the coroutine reach its final suspend point, so Resume sees it as
// done and its waiters carry on as after a normal end.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("a routine ended with an error: ") + e.what());
    } catch (...) {
        Log::Error("a routine ended with an unknown error");
    }
}

bool RoutineHandle::IsRunning() const {
    World* w = World::Current();
    return w && w->Scheduler().IsRunning(*this);
}

void WaitSeconds::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Seconds;
    p.until = EngineClock().gameTime + seconds;
    p.mark = EngineClock().frameCount;
}

void WaitFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Frame;
    p.mark = EngineClock().frameCount;
}

void WaitEndOfFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::EndOfFrame;
    p.mark = CurrentScheduler().EndOfFramePass();
}

void WaitFixedStep::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::FixedStep;
    p.mark = CurrentScheduler().FixedPass();
}

void WaitRoutine::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = WaitKind::Routine;
    p.waitingFor = target;
    // Kill follows the link to the awaited routine only when this flag is set. It may still be
    // true from an earlier sub-routine, and stopping this routine must leave the target running.
    p.waitingForOwnSub = false;
    CurrentScheduler().AddWaiter(target, p.slot);
}

// Returning false carries on with the awaiting coroutine at once, which also happens when its
// owner is gone and the sub-routine is never started.
bool Routine::SubAwaiter::await_suspend(Handle awaiting) {
    RoutineScheduler& s = CurrentScheduler();
    auto& p = awaiting.promise();
    Component* owner = s.SlotOf(p).owner.Get();
    if (!owner)
        return false;
    // Start runs the sub up to its first wait and may grow the slots; p stays valid because it
    // lives in the coroutine frame.
    started = s.Start(*owner, std::move(sub), {});
    if (!s.IsRunning(started))
        return false; // it finished at once: carry on without a pause
    p.wait = WaitKind::Routine;
    p.waitingFor = started;
    p.waitingForOwnSub = true;
    s.AddWaiter(started, p.slot);
    return true;
}

// ---- scheduler ----

RoutineScheduler::~RoutineScheduler() {
    // Frames are destroyed directly rather than through Finish, so no waiter is resumed during
    // teardown.
    for (Slot& s : slots)
        if (s.live && s.coroutine)
            s.coroutine.destroy();
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine, std::string_view name) {
    // Release empties the Routine, so from here on the frame must either be destroyed or be stored
    // in a slot.
    Routine::Handle h = routine.Release();
    if (!h)
        return {};
    if (!owner.gameObject().activeInHierarchy()) {
        Log::Warning("routine not started: " + owner.gameObject().Path() + " is inactive");
        h.destroy();
        return {};
    }
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.emplace_back();
    }
    Slot& s = slots[index];
    s.coroutine = h;
    s.owner = Ref<Component>(&owner);
    s.self = Ref<Component>(h.promise().self ? h.promise().self : &owner);
    // A component that is both owner and self is counted once; Finish lowers the counts by the
    // same test.
    ++owner.routineRefs;
    if (s.self.Get() != &owner)
        ++s.self->routineRefs;
    s.name.assign(name);
    s.live = true;
    s.killed = false;
    s.running = false;
    s.waiters.clear();
    h.promise().slot = index;
    ++liveCount;
    // Taken before Resume, since a routine that ends in its first run raises the slot's
    // generation: the caller then holds {1, 1} while the slot is at 2, and IsRunning gives false.
    RoutineHandle handle{index, s.generation};
    Resume(index);
    return handle;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    // Index 0 belongs to the default handle and names no routine. The generation tells a reused
    // slot from its earlier routine.
    return h.index > 0 && h.index < slots.size() && slots[h.index].generation == h.generation &&
           slots[h.index].live && !slots[h.index].killed;
}

void RoutineScheduler::Stop(RoutineHandle h) {
    if (IsRunning(h))
        Kill(h.index);
}

void RoutineScheduler::AddWaiter(RoutineHandle target, uint32_t waiterSlot) {
    if (IsRunning(target))
        slots[target.index].waiters.push_back(waiterSlot);
}

void RoutineScheduler::Resume(uint32_t index) {
    Slot& s = slots[index];
    if (!s.self || !s.owner) {
        Kill(index);
        return;
    }
    s.running = true;
    Routine::Handle h = s.coroutine;
    h.promise().wait = WaitKind::None;
    h.resume();
    Slot& after = slots[index]; // the vector may have grown during the resume
    after.running = false;
    // A kill during the run only sets the flag, since a coroutine must be suspended to be
    // destroyed; it is carried out here.
    if (after.killed || h.done())
        Finish(index);
}

void RoutineScheduler::Kill(uint32_t index) {
    Slot& s = slots[index];
    // Set before the sub-routine is killed: the sub's Finish walks its waiters and would otherwise
    // resume this routine.
    s.killed = true;
    // A sub-routine is part of the routine that awaits it: stopping one stops the other.
    if (s.coroutine && !s.running) {
        const auto& p = s.coroutine.promise();
        if (p.wait == WaitKind::Routine && p.waitingForOwnSub && IsRunning(p.waitingFor))
            Kill(p.waitingFor.index);
    }
    if (!slots[index].running)
        Finish(index);
}

void RoutineScheduler::Finish(uint32_t index) {
    Slot& s = slots[index];
    if (!s.live)
        return;
    Routine::Handle h = s.coroutine;
    s.coroutine = {};
    s.live = false;
    Component* owner = s.owner.Get();
    if (owner)
        --owner->routineRefs;
    if (Component* self = s.self.Get(); self && self != owner)
        --self->routineRefs;
    s.owner.Reset();
    s.self.Reset();
    ++s.generation;
    // Everything needed is moved out before destroy, because a local's destructor may start a
    // routine that reuses this slot or grows the vector.
    std::vector<uint32_t> waiters;
    waiters.swap(s.waiters);
    const RoutineHandle ended{index, s.generation - 1};
    freeSlots.push_back(index);
    --liveCount;
    h.destroy(); // may run destructors of the routine's locals
    // Whoever waited for this routine carries on here, in the slot where it ended.
    for (uint32_t w : waiters) {
        // The waiter may have been stopped and its slot reused, so it must still be waiting for
        // exactly this routine.
        Slot& ws = slots[w];
        if (ws.live && !ws.killed && ws.coroutine.promise().wait == WaitKind::Routine &&
            ws.coroutine.promise().waitingFor == ended)
            Resume(w);
    }
}

void RoutineScheduler::ResumeTimed(double gameTime, int64_t frame) {
    currentFrame = frame;
    for (uint32_t i = 1; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (!s.live || s.killed || s.running)
            continue;
        const auto& p = s.coroutine.promise();
        if (p.mark >= frame)
            continue; // waits begun this frame resume next frame at the earliest
        // A 0.1 s wait begun at game time 2.0 has until = 2.1, so a clock at 2.09999995 already
        // counts as due.
        if (p.wait == WaitKind::Frame || (p.wait == WaitKind::Seconds && gameTime + kTimeSlack >= p.until))
            Resume(i);
    }
}

void RoutineScheduler::ResumeEndOfFrame() {
    // Raised before the scan: in pass 5 a wait marked 4 resumes, while one begun during the pass
    // is marked 5 and holds until pass 6.
    ++endOfFramePass;
    for (uint32_t i = 1; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (s.live && !s.killed && !s.running && s.coroutine.promise().wait == WaitKind::EndOfFrame &&
            s.coroutine.promise().mark < endOfFramePass)
            Resume(i);
    }
}

void RoutineScheduler::ResumeFixedStep() {
    ++fixedPass;
    for (uint32_t i = 1; i < slots.size(); ++i) {
        Slot& s = slots[i];
        if (s.live && !s.killed && !s.running && s.coroutine.promise().wait == WaitKind::FixedStep &&
            s.coroutine.promise().mark < fixedPass)
            Resume(i);
    }
}

} // namespace dz
