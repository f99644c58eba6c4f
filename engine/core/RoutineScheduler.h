#pragma once
// The World's store of live routines. Game code never sees it; it goes through
// Component::StartRoutine and the awaitables in Routine.h.

#include "engine/core/Handle.h"
#include "engine/core/Routine.h"

#include <string>
#include <string_view>
#include <vector>

namespace dz {

class Component;

class RoutineScheduler {
public:
    struct Slot {
        Routine::Handle coroutine;
        Ref<Component> owner; // whose routine it is
        Ref<Component> self;  // whose method it runs
        std::string name;
        uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool killed = false;
        std::vector<uint32_t> waiters;
    };

    ~RoutineScheduler();

    RoutineHandle Start(Component& owner, Routine routine, std::string_view name);
    void Stop(RoutineHandle h);
    bool IsRunning(RoutineHandle h) const;
    // Stops every routine for which pred(slot) holds.
    template <class P> void StopWhere(P&& pred) {
        for (uint32_t i = 1; i < slots.size(); ++i)
            if (slots[i].live && !slots[i].killed && pred(slots[i]))
                Kill(i);
    }
    size_t LiveCount() const { return liveCount; }

    // Resume points of the frame.
    void ResumeTimed(double gameTime, int64_t frame);
    void ResumeEndOfFrame();
    void ResumeFixedStep();

    // For the awaitables.
    Slot& SlotOf(const Routine::promise_type& p) { return slots[p.slot]; }
    void AddWaiter(RoutineHandle target, uint32_t waiterSlot);
    int64_t EndOfFramePass() const { return endOfFramePass; }
    int64_t FixedPass() const { return fixedPass; }
    RoutineHandle HandleOf(uint32_t slot) const { return RoutineHandle{slot, slots[slot].generation}; }

private:
    void Resume(uint32_t index);
    void Kill(uint32_t index);
    void Finish(uint32_t index);

    std::vector<Slot> slots{Slot{}}; // slot 0 unused
    std::vector<uint32_t> freeSlots;
    size_t liveCount = 0;
    int64_t endOfFramePass = 0;
    int64_t fixedPass = 0;
    int64_t currentFrame = 0;
};

} // namespace dz
