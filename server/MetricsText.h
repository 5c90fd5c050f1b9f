#pragma once
// Lines of the Prometheus text format, appended to a reply being built.

#include <cstdio>
#include <string>

namespace lbserver {

// One printf-formatted line (at most 255 bytes).
inline void AppendLine(std::string& out, const char* format, auto... values) {
    char line[256];
    std::snprintf(line, sizeof line, format, values...);
    out += line;
}

// The HELP and TYPE lines that open a metric.
inline void AppendHeader(std::string& out, const char* name, const char* type, const char* help) {
    AppendLine(out, "# HELP %s %s\n# TYPE %s %s\n", name, help, name, type);
}

}  // namespace lbserver
