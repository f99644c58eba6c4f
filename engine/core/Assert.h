#pragma once
// Programmer errors (a type used before it is registered, two types under one name, a component
// whose references a clone would not remap): DZ_ASSERT stops with the condition, the message, the
// file and the line. Bad data never asserts: it is logged with the file, object and field, and
// the game goes on.
//
// Tests install a handler that throws, so they can check that an assert fires:
//
//     ScopedAssertHandler catcher(ThrowOnAssert);
//     EXPECT_THROW(object.AddComponent<Unregistered>(), AssertionFailure);

#include <stdexcept>
#include <string>

namespace dz {

struct AssertInfo {
    const char* condition;
    std::string message;
    const char* file;
    int line;
};

// One line naming the file, the line, the condition and the message.
std::string DescribeAssert(const AssertInfo& info);

// Called when an assert fails. A handler that returns lets the program abort.
using AssertHandler = void (*)(const AssertInfo&);

// Returns the handler that was installed; nullptr restores the default (print and abort).
AssertHandler SetAssertHandler(AssertHandler handler);

// What ThrowOnAssert throws: what() is DescribeAssert's line.
class AssertionFailure : public std::logic_error {
public:
    explicit AssertionFailure(const AssertInfo& info) : std::logic_error(DescribeAssert(info)) {}
};
[[noreturn]] void ThrowOnAssert(const AssertInfo& info);

// Installs a handler for as long as it lives.
class ScopedAssertHandler {
public:
    explicit ScopedAssertHandler(AssertHandler handler) : previous(SetAssertHandler(handler)) {}
    ~ScopedAssertHandler() { SetAssertHandler(previous); }
    ScopedAssertHandler(const ScopedAssertHandler&) = delete;
    ScopedAssertHandler& operator=(const ScopedAssertHandler&) = delete;

private:
    AssertHandler previous;
};

[[noreturn]] void AssertFailed(const char* condition, std::string message, const char* file, int line);

} // namespace dz

// The message is built only when the condition fails.
#define DZ_ASSERT(condition, message)                                                                        \
    do {                                                                                                     \
        if (!(condition)) [[unlikely]]                                                                       \
            ::dz::AssertFailed(#condition, (message), __FILE__, __LINE__);                                   \
    } while (0)
