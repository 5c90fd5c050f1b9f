#include "app/Dump.h"

void RegisterCoreDump();

void RegisterDumpSections() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCoreDump();
}
