#pragma once
// Collects warnings and errors for the duration of a test.
#include <string>
#include <string_view>
#include <vector>

#include "platform/Facades.h"

class LogCapture {
public:
    LogCapture() {
        previous_ = rg::Log::SetSink([this](rg::LogLevel level, std::string_view message) {
            if (level != rg::LogLevel::Info) messages.emplace_back(message);
        });
    }
    ~LogCapture() { rg::Log::SetSink(std::move(previous_)); }
    std::vector<std::string> messages;

private:
    rg::Log::Sink previous_;
};
