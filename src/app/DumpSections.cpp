#include "app/Dump.h"

void RegisterCoreDump();
void RegisterFieldDump();

void RegisterDumpSections() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCoreDump();
    RegisterFieldDump();
}
