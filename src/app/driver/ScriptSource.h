#pragma once
// Where the driver's script comes from: standard input for "-", else the named file.

#include <fstream>
#include <istream>
#include <string>

class ScriptSource {
public:
    // An empty path opens nothing (no script). False, with `error` set, when the file cannot be read.
    bool Open(const std::string& path, std::string& error);

    // Null when no script was named.
    std::istream* Stream() const { return stream_; }

private:
    std::ifstream file_;
    std::istream* stream_ = nullptr;
};
