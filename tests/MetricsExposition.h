#pragma once
// Reading the Prometheus text format the service's /metrics serves: whether it is well formed,
// and one sample's value.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace metricstest {

inline bool IsMetricName(std::string_view name) {
    return !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
           std::all_of(name.begin(), name.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == ':'; });
}

// Whether `labels` is `{name="value",...}` (values without quotes, backslashes or newlines).
inline bool AreLabels(std::string_view labels) {
    if (labels.size() < 2 || labels.front() != '{' || labels.back() != '}') return false;
    std::string_view rest = labels.substr(1, labels.size() - 2);
    while (!rest.empty()) {
        const size_t equals = rest.find("=\"");
        if (equals == std::string_view::npos || !IsMetricName(rest.substr(0, equals))) return false;
        const size_t close = rest.find('"', equals + 2);
        if (close == std::string_view::npos) return false;
        if (rest.substr(equals + 2, close - equals - 2).find('\\') != std::string_view::npos) return false;
        rest.remove_prefix(close + 1);
        if (!rest.empty() && rest.front() == ',') rest.remove_prefix(1);
    }
    return true;
}

// The problems of a Prometheus text exposition, "" when there are none: every sample is
// `name{label="value",...} number` of a family announced by # TYPE, with its # HELP, before it.
inline std::string ExpositionProblems(const std::string& text) {
    std::string problems, family, helped;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (first == "#" && second == "HELP" && IsMetricName(third)) {
            helped = third;
            continue;
        }
        if (first == "#" && second == "TYPE") {
            std::string kind;
            words >> kind;
            family = third;
            const bool known = kind == "counter" || kind == "gauge" || kind == "histogram";
            if (!known || helped != family) problems += "bad TYPE: " + line + "\n";
            continue;
        }
        const size_t space = line.rfind(' ');
        const std::string series = line.substr(0, space == std::string::npos ? 0 : space);
        const size_t brace = series.find('{');
        const std::string name = series.substr(0, brace);
        const bool ofFamily =
            name == family || name == family + "_bucket" || name == family + "_sum" || name == family + "_count";
        char* end = nullptr;
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        std::strtod(value.c_str(), &end);
        if (!IsMetricName(name) || !ofFamily || (brace != std::string::npos && !AreLabels(series.substr(brace))) ||
            value.empty() || *end != '\0') {
            problems += "malformed: " + line + "\n";
        }
    }
    return problems;
}

// The value of the sample `series` (its name and labels exactly as written), if there is one.
inline std::optional<double> Sample(const std::string& text, const std::string& series) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.size() > series.size() && line.compare(0, series.size(), series) == 0 && line[series.size()] == ' ')
            return std::strtod(line.c_str() + series.size() + 1, nullptr);
    }
    return std::nullopt;
}

}  // namespace metricstest
