#pragma once
// Sends a plain-text message through the device's share facility (no screen calls it).
#include <string>

class Share {
public:
    static void ShareActivity(const std::string& title, const std::string& subject, const std::string& body);
};
