#pragma once
// Timed routines as C++20 coroutines. A routine belongs to the component that starts it (even
// when it runs another component's method) and stops when that owner's object is deactivated or
// destroyed, when the component whose method it runs is destroyed, or when stopped by handle or
// name. Starting a routine runs it at once up to its first wait.
//
//     Routine Reload() { reloading = true; co_await WaitSeconds(reloadTime); reloading = false; }
//     StartRoutine(Reload(), "Reload");

#include <coroutine>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace dz {

class Component;
class RoutineScheduler;

enum class WaitKind : uint8_t { None, Seconds, Frame, EndOfFrame, FixedStep, Routine };

struct RoutineHandle {
    uint32_t index = 0;
    uint32_t generation = 0;
    bool operator==(const RoutineHandle&) const = default;
    // True while the routine has not finished or been stopped.
    bool IsRunning() const;
    // Awaiting a handle waits for that routine to end.
    auto operator co_await() const;
};

class Routine {
public:
    struct promise_type {
        Component* self = nullptr; // the component whose method this routine is, if any
        uint32_t slot = 0;         // set by the scheduler
        WaitKind wait = WaitKind::None;
        double until = 0;
        int64_t mark = 0;
        RoutineHandle waitingFor;
        bool waitingForOwnSub = false; // the awaited routine is a sub-routine this one started

        promise_type() = default;
        template <class First, class... Rest> promise_type(First& first, Rest&...) {
            if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<First>>)
                self = &first;
        }
        template <class First, class... Rest> promise_type(First* first, Rest&...) {
            if constexpr (std::is_base_of_v<Component, std::remove_cvref_t<First>>)
                self = first;
        }

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle(h) {}
    Routine(Routine&& o) noexcept : handle(std::exchange(o.handle, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            handle = std::exchange(o.handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // Hands the coroutine over (to the scheduler).
    Handle Release() { return std::exchange(handle, {}); }
    bool Valid() const { return static_cast<bool>(handle); }

    // `co_await SubRoutine()` starts it under the same owner and waits for it to end.
    struct SubAwaiter;
    SubAwaiter operator co_await() &&;

private:
    void Reset() {
        if (handle)
            handle.destroy();
        handle = {};
    }
    Handle handle;
};

struct Routine::SubAwaiter {
    Routine sub;
    RoutineHandle started;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}
};
inline Routine::SubAwaiter Routine::operator co_await() && {
    return SubAwaiter{std::move(*this), {}};
}

// Waits of game time; at time scale 0 they never end. Zero or negative waits resume next frame.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
// Resumes right after the next physics step's simulation.
struct WaitFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};
struct WaitRoutine {
    RoutineHandle target;
    bool await_ready() const noexcept { return !target.IsRunning(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

inline auto RoutineHandle::operator co_await() const {
    return WaitRoutine{*this};
}

} // namespace dz
