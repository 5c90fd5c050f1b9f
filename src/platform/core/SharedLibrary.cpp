/*
 * Opens a library with dlopen and looks up its symbols, giving null until an Open succeeds.
 */
#include "platform/core/SharedLibrary.h"

#include <dlfcn.h>

namespace rg {

bool SharedLibrary::Open(const std::string& file, std::string& error) {
    file_ = file;
    // RTLD_NOW makes unresolved functions fail here, not at their first call.
    handle_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* why = dlerror();
        error = why ? why : "cannot load " + file;
    }
    return handle_ != nullptr;
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ ? dlsym(handle_, name) : nullptr; }

}  // namespace rg
