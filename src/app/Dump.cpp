/*
 * Keeps a list of named sections and runs them over one shared JSON object.
 */
#include "app/Dump.h"

#include <vector>

#include <nlohmann/json.hpp>

namespace {

// Being a function's static, the list is built on first use, whenever the first registration
// comes.
std::vector<std::pair<std::string, Dump::Section>>& Sections() {
    static std::vector<std::pair<std::string, Dump::Section>> sections;
    return sections;
}

}  // namespace

void Dump::Register(const std::string& name, Section section) {
    for (auto& [n, s] : Sections())
        if (n == name) {
            // A repeated name replaces the section but keeps its place in the order.
            s = std::move(section);
            return;
        }
    Sections().emplace_back(name, std::move(section));
}

nlohmann::json Dump::Build() {
    nlohmann::json out = nlohmann::json::object();
    for (auto& [name, section] : Sections()) section(out);
    return out;
}
