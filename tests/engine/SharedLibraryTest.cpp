// Libraries opened on first use: the first file found is the one used, and a missing library or
// function is an error naming it (never a null function called later); the libraries the host
// opens this way are there with every function it calls.
#include <gtest/gtest.h>

#include "engine/CurlLibrary.h"
#include "engine/SdlLibrary.h"
#include "engine/SharedLibrary.h"

using namespace hearth::engine;

namespace {

TEST(SharedLibrary, OpensTheFirstFileFoundAndNamesWhatIsMissing) {
    struct Case {
        std::initializer_list<const char*> files;
        const char* symbol;
        bool found;
        const char* error;  // part of Error(), empty when none
    };
    const Case cases[] = {
        {{"libz.so.1"}, "zlibVersion", true, ""},
        {{"libhearth-none.so.7", "libz.so.1"}, "zlibVersion", true, ""},
        {{"libz.so.1"}, "hearth_no_such_function", false, "libz.so.1 lacks hearth_no_such_function"},
        {{"libhearth-none.so.7"}, "zlibVersion", false, "cannot open libhearth-none.so.7"},
    };
    for (const Case& c : cases) {
        SharedLibrary library(c.files);
        EXPECT_EQ(library.Symbol(c.symbol) != nullptr, c.found) << c.symbol;
        if (*c.error)
            EXPECT_NE(library.Error().find(c.error), std::string::npos) << library.Error();
        else
            EXPECT_EQ(library.Error(), "");
    }
}

TEST(SharedLibrary, TheHostsLibrariesHaveEveryFunctionItCalls) {
    EXPECT_EQ(Curl().error, "");
    EXPECT_NE(Curl().curl_easy_strerror, nullptr);
    EXPECT_EQ(Sdl().error, "");
    ASSERT_NE(SdlIfOpen(), nullptr);
    EXPECT_NE(SdlIfOpen()->SDL_WasInit, nullptr);
}

}  // namespace
