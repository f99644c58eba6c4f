/*
 * Reports failed assertions: AssertFailed gathers the details, passes them to the handler if one
 * is set, and otherwise prints them and aborts.
 */
#include "engine/core/Assert.h"

#include <cstdio>
#include <cstdlib>

namespace dz {
namespace {
AssertHandler& CurrentHandler() {
    // A function-local static is ready on first use, even during static initialisation elsewhere.
    static AssertHandler handler = nullptr;
    return handler;
}
} // namespace

std::string DescribeAssert(const AssertInfo& info) {
    return std::string(info.file) + ":" + std::to_string(info.line) +
           ": assertion failed: " + info.condition + ": " + info.message;
}

AssertHandler SetAssertHandler(AssertHandler handler) {
    AssertHandler previous = CurrentHandler();
    CurrentHandler() = handler;
    return previous;
}

void ThrowOnAssert(const AssertInfo& info) {
    throw AssertionFailure(info);
}

void AssertFailed(const char* condition, std::string message, const char* file, int line) {
    AssertInfo info{condition, std::move(message), file, line};
    // A handler that returns does not resume the program; only leaving by exception, as
    // ThrowOnAssert does, avoids the abort.
    if (AssertHandler handler = CurrentHandler())
        handler(info);
    std::fprintf(stderr, "%s\n", DescribeAssert(info).c_str());
    std::fflush(stderr);
    std::abort();
}

} // namespace dz
