/*
 * Reports a failed check through the handler kept in the current EngineContext, or through
 * LogFailure when none is set, then aborts. A handler avoids the abort only by not returning, for
 * example by throwing.
 */
#include "platform/core/Assert.h"

#include <cstdlib>
#include <string>

#include "platform/Facades.h"
#include "platform/core/EngineContext.h"

namespace rg {
namespace {

void LogFailure(const char* condition, const char* message, const char* file, int line) {
    Log::Error(std::string("assertion failed: ") + condition + " (" + message + ") at " + file + ":" +
               std::to_string(line));
}

AssertHandler& Handler() { return EngineContext::Current().assertHandler; }

}  // namespace

AssertHandler SetAssertHandler(AssertHandler handler) {
    // Never null, so a caller can call the result directly or pass it back to restore it.
    const AssertHandler previous = Handler() ? Handler() : LogFailure;
    Handler() = handler;
    return previous;
}

void AssertFailed(const char* condition, const char* message, const char* file, int line) {
    (Handler() ? Handler() : LogFailure)(condition, message, file, line);
    std::abort();  // a handler that returns does not make the broken state usable
}

}  // namespace rg
