#include "app/devices/DeviceBackends.h"

// The maker of a program that runs headless only: it has no window, sound or controller to use.
std::unique_ptr<DeviceBackends> MakeSystemDevices(bool, std::string& error) {
    error = "this program runs headless only (--headless); the windowed game is rollguard";
    return nullptr;
}
