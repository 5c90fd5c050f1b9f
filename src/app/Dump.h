#pragma once
// The state dump of the headless driver: one JSON object, written by sections that each
// subsystem registers (keys are a contract for tools outside the code: extend, never rename).
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

class Dump {
public:
    using Section = std::function<void(nlohmann::json&)>;
    // Sections run in registration order; each adds its keys.
    static void Register(const std::string& name, Section section);
    static nlohmann::json Build();
};

// Registers the sections of every subsystem (called once by the driver).
void RegisterDumpSections();
