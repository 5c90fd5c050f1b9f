/*
 * Builds the dump by passing one JSON object through every section in turn; the section list is
 * made on first use and kept for later calls.
 */
#include "app/dump/Dump.h"

#include <nlohmann/json.hpp>

namespace {

const Dump::Sections& AllSections() {
    static const Dump::Sections sections = [] {
        Dump::Sections all;
        AddCoreDump(all);
        AddFieldDump(all);
        AddScreensDump(all);
        AddFocusDump(all);
        AddDevicesDump(all);
        AddVerifiedDump(all);
        return all;
    }();
    return sections;
}

}  // namespace

nlohmann::json Dump::Build() {
    nlohmann::json out = nlohmann::json::object();
    for (const auto& [name, section] : AllSections()) section(out);
    return out;
}
