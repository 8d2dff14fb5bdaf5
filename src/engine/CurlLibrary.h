#pragma once
// libcurl's functions as the HTTP client calls them: through a table filled with the first
// transfer, so commands that fetch nothing never load curl (nor its TLS, name and compression
// libraries).

// Plain declarations: the type-checking macros would stand in for the table's member names.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <string>

namespace hearth::engine {

#define HEARTH_CURL_FUNCTIONS(X)                                                                                       \
    X(curl_easy_cleanup)                                                                                               \
    X(curl_easy_getinfo)                                                                                               \
    X(curl_easy_init)                                                                                                  \
    X(curl_easy_setopt)                                                                                                \
    X(curl_easy_strerror)                                                                                              \
    X(curl_global_init)                                                                                                \
    X(curl_multi_add_handle)                                                                                           \
    X(curl_multi_cleanup)                                                                                              \
    X(curl_multi_info_read)                                                                                            \
    X(curl_multi_init)                                                                                                 \
    X(curl_multi_perform)                                                                                              \
    X(curl_multi_poll)                                                                                                 \
    X(curl_multi_remove_handle)                                                                                        \
    X(curl_multi_strerror)

struct CurlLibrary {
#define HEARTH_CURL_POINTER(name) decltype(&::name) name = nullptr;
    HEARTH_CURL_FUNCTIONS(HEARTH_CURL_POINTER)
#undef HEARTH_CURL_POINTER
    std::string error;  // empty once the library and every function are there
};

// Opens libcurl (and runs its global set-up) on the first call.
const CurlLibrary& Curl();

}  // namespace hearth::engine
