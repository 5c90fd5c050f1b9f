/*
 * Loads libcurl at run time and fills a table with its functions, once per process. The first
 * LoadCurlLibrary call does the work and its result, good or bad, is kept for later callers. The
 * table is handed out only when every function was bound and the global initialisation succeeded.
 */
#include "platform/http/CurlLibrary.h"

#include <mutex>

#include "platform/core/SharedLibrary.h"

namespace rg {

namespace {

bool Load(CurlLibrary& curl, std::string& error) {
    // Static, so the library object outlives this call, as the pointers bound from it must.
    static SharedLibrary library;
    if (!library.Open("libcurl.so.4", error)) return false;
    // Stops at the first function that cannot be bound.
    const bool bound = library.Bind("curl_global_init", curl.global_init, error) &&
                       library.Bind("curl_easy_init", curl.easy_init, error) &&
                       library.Bind("curl_easy_setopt", curl.easy_setopt, error) &&
                       library.Bind("curl_easy_getinfo", curl.easy_getinfo, error) &&
                       library.Bind("curl_easy_cleanup", curl.easy_cleanup, error) &&
                       library.Bind("curl_multi_init", curl.multi_init, error) &&
                       library.Bind("curl_multi_add_handle", curl.multi_add_handle, error) &&
                       library.Bind("curl_multi_remove_handle", curl.multi_remove_handle, error) &&
                       library.Bind("curl_multi_perform", curl.multi_perform, error) &&
                       library.Bind("curl_multi_poll", curl.multi_poll, error) &&
                       library.Bind("curl_multi_info_read", curl.multi_info_read, error) &&
                       library.Bind("curl_multi_cleanup", curl.multi_cleanup, error) &&
                       library.Bind("curl_slist_append", curl.slist_append, error) &&
                       library.Bind("curl_slist_free_all", curl.slist_free_all, error);
    // Runs only with a full table, and before any other curl function is called.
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
    // Callers on other threads wait here for the first one; a failed load is not tried again.
    std::call_once(once, [] { loaded = Load(curl, failure); });
    if (!loaded) error = failure;
    return loaded ? &curl : nullptr;
}

}  // namespace rg
