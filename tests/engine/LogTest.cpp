// The log file (and console) lines: every line of a multi-line text carries its level, so a
// reader of the file can tell a traceback or a path on its own line from the game's output.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "engine/Log.h"

namespace hearth::engine {
namespace {

TEST(LogTest, EveryLineOfAMultiLineTextCarriesItsLevel) {
    struct Case {
        const char* name;
        LogLevel level;
        std::string text;
        std::string file;
    };
    const Case cases[] = {
        {"one line", LogLevel::Info, "App Startup...", "[info] App Startup...\n"},
        {"a path on its own line", LogLevel::Info, "Load Setting File...\n/p/Setting.xml",
         "[info] Load Setting File...\n[info] /p/Setting.xml\n"},
        {"a body ending in a line end: no bare empty line", LogLevel::Info, "Load config finish\nASSET#http://a/\n",
         "[info] Load config finish\n[info] ASSET#http://a/\n"},
        {"a blank line inside keeps its prefix", LogLevel::Warn, "a\n\nb", "[warn] a\n[warn] \n[warn] b\n"},
        {"a traceback", LogLevel::Error, "main.lua:3: boom\nstack traceback:\n\t[C]: in function 'error'",
         "[error] main.lua:3: boom\n[error] stack traceback:\n[error] \t[C]: in function 'error'\n"},
        {"Windows line ends", LogLevel::Error, "a\r\nb\r\n", "[error] a\n[error] b\n"},
        {"an empty text is one line", LogLevel::Info, "", "[info] \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir.Path() / "log.txt";
        test::LogCapture quiet;  // keeps the console out of the test output
        ASSERT_TRUE(Log::SetFile(path.string()));
        Log::Write(c.level, c.text);
        Log::SetFile("");
        EXPECT_EQ(test::ReadFile(path), c.file);
        // Listeners get the text as it was written.
        ASSERT_EQ(quiet.Lines().size(), 1u);
        EXPECT_EQ(quiet.Lines()[0].text, c.text);
    }
}

}  // namespace
}  // namespace hearth::engine
