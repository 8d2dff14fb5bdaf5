#include "engine/CurlLibrary.h"

#include "engine/SharedLibrary.h"

namespace hearth::engine {

const CurlLibrary& Curl() {
    static const CurlLibrary loaded = [] {
        static SharedLibrary library({"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"});
        CurlLibrary t;
#define HEARTH_CURL_RESOLVE(name) t.name = reinterpret_cast<decltype(t.name)>(library.Symbol(#name));
        HEARTH_CURL_FUNCTIONS(HEARTH_CURL_RESOLVE)
#undef HEARTH_CURL_RESOLVE
        t.error = library.Error();
        if (t.error.empty() && t.curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) t.error = "curl_global_init failed";
        return t;
    }();
    return loaded;
}

}  // namespace hearth::engine
