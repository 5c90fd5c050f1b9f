#include <iostream>

#include "app/Headless.h"

int RunWindowed(const AppOptions&) {
    std::cerr << "rollguard: the windowed game is not built yet; use --headless\n";
    return 2;
}
