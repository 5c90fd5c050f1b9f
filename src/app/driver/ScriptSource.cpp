/*
 * Picks the stream a script is read from, dropping the earlier choice first so that a failed open
 * leaves none.
 */
#include "app/driver/ScriptSource.h"

#include <iostream>

bool ScriptSource::Open(const std::string& path, std::string& error) {
    stream_ = nullptr;
    if (path.empty()) return true;
    if (path == "-") {
        stream_ = &std::cin;
        return true;
    }
    file_.open(path);
    if (!file_) {
        error = "cannot read script " + path;
        return false;
    }
    stream_ = &file_;
    return true;
}
