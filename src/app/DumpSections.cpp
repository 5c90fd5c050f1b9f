/*
 * Calls the six registration functions at most once per process; the flag is set before the first
 * call, so later calls return at once.
 */
#include "app/Dump.h"

void RegisterCoreDump();
void RegisterDevicesDump();
void RegisterFieldDump();
void RegisterScreensDump();
void RegisterFocusDump();
void RegisterVerifiedDump();

void RegisterDumpSections() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCoreDump();
    RegisterFieldDump();
    RegisterScreensDump();
    RegisterFocusDump();
    RegisterDevicesDump();
    RegisterVerifiedDump();
}
