#pragma once
// The state dump of the headless driver: one JSON object, written by sections that each
// subsystem adds to one fixed list (keys are a contract for tools outside the code: extend, never
// rename).
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

class Dump {
public:
    using Section = std::function<void(nlohmann::json&)>;
    using Sections = std::vector<std::pair<std::string, Section>>;
    // Runs every section, in the order they were added; each adds its keys.
    static nlohmann::json Build();
};

// The sections of each subsystem, added to the list in this order.
void AddCoreDump(Dump::Sections& sections);
void AddFieldDump(Dump::Sections& sections);
void AddScreensDump(Dump::Sections& sections);
void AddFocusDump(Dump::Sections& sections);
void AddDevicesDump(Dump::Sections& sections);
void AddVerifiedDump(Dump::Sections& sections);
