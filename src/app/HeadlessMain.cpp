#include <iostream>

#include "app/AppOptions.h"
#include "app/driver/Headless.h"

// The headless driver on its own: the game, its options and its driver as `rollguard --headless`
// has them, in a program that opens no window, sound or GPU and so loads none of their libraries.
int main(int argc, char** argv) {
    AppOptions options;
    if (const auto status = ParseAppOptions(argc, argv, options, std::cout, std::cerr)) return *status;
    rg::Log::SetMinimumLevel(options.logLevel);
    options.headless = true;
    return RunHeadless(options);
}
