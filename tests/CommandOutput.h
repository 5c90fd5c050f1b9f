#pragma once
// Running a program from a test through the shell: what it prints on standard output, its exit
// status, and the last line of what it printed.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

struct CommandOutput {
    std::string out;
    int status = -1;  // the exit status; -1 when it did not exit normally or did not start
};

inline CommandOutput RunCommand(const std::string& command) {
    CommandOutput run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    std::array<char, 4096> buffer;
    while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe)) run.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The last line that is not empty, without its line feed; "" when there is none.
inline std::string LastLine(const std::string& text) {
    const size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return {};
    const size_t start = text.rfind('\n', end);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return text.substr(from, end - from + 1);
}
