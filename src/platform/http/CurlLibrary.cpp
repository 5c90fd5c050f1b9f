#include "platform/http/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

namespace rg {

namespace {

constexpr const char* kLibraryFile = "libcurl.so.4";

template <typename Function>
bool Bind(void* library, const char* name, Function& function, std::string& error) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (!function) error = std::string(kLibraryFile) + " has no " + name;
    return function != nullptr;
}

bool Load(CurlLibrary& curl, std::string& error) {
    void* library = dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);  // kept for the process's life
    if (!library) {
        const char* why = dlerror();
        error = why ? why : std::string("cannot load ") + kLibraryFile;
        return false;
    }
    const bool bound = Bind(library, "curl_global_init", curl.global_init, error) &&
                       Bind(library, "curl_easy_init", curl.easy_init, error) &&
                       Bind(library, "curl_easy_setopt", curl.easy_setopt, error) &&
                       Bind(library, "curl_easy_getinfo", curl.easy_getinfo, error) &&
                       Bind(library, "curl_easy_cleanup", curl.easy_cleanup, error) &&
                       Bind(library, "curl_multi_init", curl.multi_init, error) &&
                       Bind(library, "curl_multi_add_handle", curl.multi_add_handle, error) &&
                       Bind(library, "curl_multi_remove_handle", curl.multi_remove_handle, error) &&
                       Bind(library, "curl_multi_perform", curl.multi_perform, error) &&
                       Bind(library, "curl_multi_poll", curl.multi_poll, error) &&
                       Bind(library, "curl_multi_info_read", curl.multi_info_read, error) &&
                       Bind(library, "curl_multi_cleanup", curl.multi_cleanup, error);
    if (bound && curl.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = "libcurl could not be initialised";
        return false;
    }
    return bound;
}

}  // namespace

const CurlLibrary* LoadCurlLibrary(std::string& error) {
    static CurlLibrary curl;
    static std::string failure;
    static std::once_flag once;
    static bool loaded = false;
    std::call_once(once, [] { loaded = Load(curl, failure); });
    if (!loaded) error = failure;
    return loaded ? &curl : nullptr;
}

}  // namespace rg
