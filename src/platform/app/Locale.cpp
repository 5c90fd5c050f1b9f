/*
 * Picks the language of the texts from locale variables. LanguageFromEnvironment gathers language
 * codes in order of priority and takes the first supported one; DetectSystemLanguage runs it on
 * the process environment and falls back to English.
 */
#include "platform/app/Locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace rg {
namespace {

// "ca_ES.UTF-8@valencia" -> "ca"; "C" and "POSIX" name no language.
std::string LanguageOfLocale(std::string_view locale) {
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    std::string code;
    // tolower is undefined for negative values other than EOF, so the char goes through unsigned
    // char first.
    for (const char c : language) code += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return code;
}

bool Supported(const std::string& code) { return code == "ca" || code == "es" || code == "en"; }

}  // namespace

std::string LanguageFromEnvironment(const EnvLookup& lookup) {
    std::vector<std::string> candidates;
    if (const char* list = lookup("LANGUAGE")) {
        std::string_view rest = list;
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            // With "fr:es_MX" the entries become "fr" and "es", and "es" wins. An empty entry
            // becomes "", which Supported rejects like an unknown code.
            candidates.push_back(LanguageOfLocale(rest.substr(0, colon)));
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
        }
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = lookup(variable)) candidates.push_back(LanguageOfLocale(value));
    const auto found = std::find_if(candidates.begin(), candidates.end(), Supported);
    return found == candidates.end() ? std::string{} : *found;
}

std::string DetectSystemLanguage() {
    const std::string code = LanguageFromEnvironment([](const char* name) { return std::getenv(name); });
    return code.empty() ? "en" : code;
}

}  // namespace rg
