/*
 * Parses the options, then hands them to the headless or windowed run, whose result becomes the
 * exit status.
 */
#include <iostream>

#include "app/AppOptions.h"
#include "app/driver/Headless.h"
#include "app/host/Windowed.h"

int main(int argc, char** argv) {
    AppOptions options;
    if (const auto status = ParseAppOptions(argc, argv, options, std::cout, std::cerr)) return *status;
    rg::Log::SetMinimumLevel(options.logLevel);
    return options.headless ? RunHeadless(options) : RunWindowed(options);
}
