#pragma once
// A shared library opened at run time, for libraries the program needs only later (kept open for
// the process's life).

#include <string>

namespace rg {

class SharedLibrary {
public:
    // False, with `error` saying why, when the library cannot be loaded.
    bool Open(const std::string& file, std::string& error);

    // Points `function` at the library's `name`; false, with `error` set, when it has none.
    template <typename Function>
    bool Bind(const char* name, Function& function, std::string& error) const {
        function = reinterpret_cast<Function>(Symbol(name));
        if (!function) error = file_ + " has no " + name;
        return function != nullptr;
    }

private:
    void* Symbol(const char* name) const;

    std::string file_;
    void* handle_ = nullptr;
};

}  // namespace rg
