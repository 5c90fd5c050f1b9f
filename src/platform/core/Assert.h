#pragma once
// RG_ASSERT(condition, message): a check for a programming error (a broken invariant, a null
// pointer about to be dereferenced). A failed check calls the assertion handler and then ends the
// program; the default handler logs the condition, the message and the place. Tests install a
// handler that throws, to see the failure and go on. Checks are on in every build, tests included:
// each is one comparison, and a failed one would otherwise be a crash with no message.
namespace rg {

using AssertHandler = void (*)(const char* condition, const char* message, const char* file, int line);
// Installs `handler` (null: the default) and returns the previous one.
AssertHandler SetAssertHandler(AssertHandler handler);
[[gnu::cold]] void AssertFailed(const char* condition, const char* message, const char* file, int line);

}  // namespace rg

#define RG_ASSERT(condition, message) \
    (static_cast<bool>(condition) ? void(0) : ::rg::AssertFailed(#condition, message, __FILE__, __LINE__))
