#pragma once
// The libcurl functions the HTTP backend calls, loaded on first use. With its TLS and protocol
// libraries libcurl brings some thirty shared libraries; loaded at the first frame's poll rather
// than at program start, they no longer delay the first frame.

#include <curl/curl.h>

#include <string>

namespace rg {

struct CurlLibrary {
    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;
};

// The library, loaded and globally initialised on the first call; null, with `error` saying
// why, when it cannot be.
const CurlLibrary* LoadCurlLibrary(std::string& error);

}  // namespace rg
