// Signed content: a package with the studio's public key takes only manifests whose signatures
// verify; without a key the host says once that content is unsigned and refuses downloaded
// bytecode; Lua's own loaders take text only. Real servers on 127.0.0.1, real packs.
#include <lua.hpp>

#include "UpdateFixture.h"
#include "update/ContentSignature.h"

namespace hearth::update_test {
namespace {

using Kind = dev::FaultRule::Kind;

constexpr const char* MAIN = "fixture: main";

// LuaJIT bytecode of `source`.
std::string Bytecode(const std::string& source) {
    // The state gets no libraries because the source is only compiled here, never run.
    lua_State* L = luaL_newstate();
    std::string out;
    // Source that does not compile leaves the result empty, which a caller can tell from the
    // missing bytecode header.
    if (luaL_loadstring(L, source.c_str()) == 0)
        lua_dump(
            L,
            [](lua_State*, const void* p, size_t n, void* ud) {
                // lua_dump may hand over the bytecode in several pieces, and it contains zero
                // bytes, so each piece is appended with its length.
                static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
                // Any other value would stop the dump.
                return 0;
            },
            &out);
    lua_close(L);
    return out;
}

// Replaces the fixture's usual pack with a signed one. The seed is made first, since both
// PackSigned and PublishSigned sign with it.
class SignedTest : public UpdateTest {
protected:
    void SetUp() override {
        std::string error;
        seed = ContentSignature::NewSeed(error);
        ASSERT_FALSE(seed.empty()) << error;
        UpdateTest::SetUp();
        PackSigned();
    }
    // Returns void because ASSERT_TRUE needs that. It may be called again in the middle of a test
    // to get back to a freshly signed pack with the same key.
    void PackSigned(const std::string& gameDir = std::string(HEARTH_FIXTURES) + "/update_game") {
        pack::PackOptions options;
        options.gameDir = gameDir;
        options.outDir = OutDir();
        options.serverUrl = ServerUrl();
        options.signingSeed = seed;
        std::ostringstream out, err;
        ASSERT_TRUE(pack::Pack(options, out, err)) << err.str();
    }
    // Publishes a file and signs the manifest again, as the studio's pipeline does.
    void PublishSigned(const std::string& folder, const std::string& manifest, const std::string& name,
                       const std::string& bytes) {
        Publish(folder, manifest, name, bytes);
        const std::string path = ServerDir() + "/" + folder + "/" + manifest;
        std::string error;
        // The signature covers the manifest's exact bytes, so the file is read back only after
        // Publish has changed it. Signing earlier would cover the old text.
        WriteFile(path + ".sig", ContentSignature::Sign(seed, test::ReadFile(path), error));
    }
    // One seed for the whole test: a manifest signed with another would not match the key in the
    // package.
    std::string seed;
};

TEST_F(SignedTest, PackerSignsEveryManifestAndShipsTheKey) {
    std::string error;
    EXPECT_EQ(test::ReadFile(PackageDir() + "/signing.pub"), ContentSignature::PublicKeyOf(seed, error));
    for (const std::string manifest : {"/1.0.0/config.txt", "/android/version.txt", "/data/xversion.txt"}) {
        SCOPED_TRACE(manifest);
        const std::string path = ServerDir() + manifest;
        // Checks with the key file from the package rather than one derived from the seed, as that
        // is what an install has to work with.
        EXPECT_TRUE(ContentSignature::Verify(test::ReadFile(PackageDir() + "/signing.pub"), test::ReadFile(path),
                                             test::ReadFile(path + ".sig")));
    }
}

// Each fault makes one manifest unverifiable once: refused like a failed fetch, nothing of it is
// installed, retried, and the game starts on what the studio signed.
TEST_F(SignedTest, ManifestsThatDoNotVerifyAreRefusedAndRetried) {
    // A file the package lacks, so its presence in the cache shows that an update was installed.
    PublishSigned("android", "version.txt", "extra.ab", BinaryBytes(4096));
    // `failure` begins the log line that is counted; `reason` is looked for anywhere in the log.
    // The cut manifest already fails as a transfer, so its reason is not a signature one.
    struct Case {
        const char* name;
        dev::FaultRule rule;
        const char* failure;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"one byte of the game manifest changed",
         {"/server/android/version.txt", Kind::WrongBytes, 0, 0, 0, 1},
         "Failed to load version file: ",
         "the signature does not verify"},
        {"data manifest cut short",
         {"/server/data/xversion.txt", Kind::Truncate, 0, 10, 0, 1},
         "Failed to load data version file: ",
         "transfer closed"},
        {"signature missing",
         {"/server/android/version.txt.sig", Kind::Status, 404, 0, 0, 1},
         "Failed to load version file: ",
         "no signature"},
        {"configuration changed",
         {"/server/1.0.0/config.txt", Kind::WrongBytes, 0, 0, 0, 1},
         "Failed to Load Config File: ",
         "the signature does not verify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an emptied data folder, so that extra.ab from the case before
        // cannot pass for an early install.
        fs::remove_all(DataDir());
        server.SetFaults({c.rule});
        Launch();
        bool installedBeforeRetry = false;
        // Looks at the cache when the failure is logged. By the end of the run extra.ab is there
        // in every case, so a later check could not tell whether it came too early.
        onLine = [&](const std::string& line) {
            if (line.starts_with(c.failure)) installedBeforeRetry |= fs::exists(CacheDir() + "extra.ab");
        };
        ASSERT_TRUE(StepUntilLine(MAIN)) << ::testing::PrintToString(log);
        // Zero would mean the fault never took effect, two that the retry was refused as well.
        EXPECT_EQ(Count(c.failure), 1);
        EXPECT_TRUE(Has(c.reason)) << ::testing::PrintToString(log);
        EXPECT_FALSE(installedBeforeRetry);
        EXPECT_TRUE(Has("Content is signed"));
        EXPECT_FALSE(Has("Content is unsigned"));
        EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(4096));
        Shutdown();
    }
}

// A server whose manifest lists a file the studio never signed: nothing is fetched, nothing is
// installed, the host keeps asking.
TEST_F(SignedTest, UnsignedChangesNeverReachTheCache) {
    // Plain Publish leaves the .sig file from PackSigned in place, so the old signature now stands
    // beside a changed manifest.
    Publish("android", "version.txt", "evil.ab", "not from the studio");
    Launch();
    // Waiting for the second refusal shows that the host asks again, and gives a wrongly accepted
    // file time to show up.
    ASSERT_TRUE(StepUntil([&] { return Count("the signature does not verify") >= 2; }))
        << ::testing::PrintToString(log);
    EXPECT_FALSE(Has("Update file: "));
    EXPECT_FALSE(Has("App Startup..."));
    EXPECT_FALSE(fs::exists(CacheDir() + "evil.ab"));
}

// Bytecode in a downloaded Lua bundle runs only with signed manifests; the packaged one always.
TEST_F(SignedTest, DownloadedBytecodeLoadsOnlyWhenSigned) {
    const fs::path variant = tmp.Path() / "variant";
    fs::copy(std::string(HEARTH_FIXTURES) + "/update_game", variant, fs::copy_options::recursive);
    const std::string bytecode = Bytecode("function main() print('fixture: main from bytecode') end");
    // LuaJIT dumps begin with ESC, L, J. This stops the test if compiling failed or the source
    // stayed text, when the cases below would prove nothing.
    ASSERT_EQ(bytecode.compare(0, 3, "\x1bLJ"), 0);
    WriteFile((variant / "lua/main.lua").string(), bytecode);
    pack::PackOptions options;
    options.gameDir = variant;
    options.outDir = tmp.Path() / "variant-out";
    options.serverUrl = ServerUrl();
    std::ostringstream out, err;
    ASSERT_TRUE(pack::Pack(options, out, err)) << err.str();
    // Only this bundle is taken from the variant pack. Both cases publish the same bytes, so
    // signing is all that differs between them.
    const std::string bundle = test::ReadFile(options.outDir / "server/android/lua64.ab");

    struct Case {
        const char* name;
        bool sign;
        bool runs;
    };
    for (const Case c : {Case{"signed", true, true}, Case{"unsigned", false, false}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataDir());
        if (c.sign) {
            // Packing comes before publishing because it writes the server's manifests anew.
            PackSigned();
            PublishSigned("android", "version.txt", "lua64.ab", bundle);
        } else {
            Pack();
            Publish("android", "version.txt", "lua64.ab", bundle);
        }
        Launch();
        // Waits for the startup line and not for main's output, which the unsigned case never
        // prints. The few steps after it give main time to run.
        ASSERT_TRUE(StepUntilLine("App Startup...")) << ::testing::PrintToString(log);
        Steps(5);
        EXPECT_EQ(Has("fixture: main from bytecode"), c.runs) << ::testing::PrintToString(log);
        EXPECT_EQ(Has("is bytecode, which loads only from signed content"), !c.runs);
        EXPECT_EQ(Count("Content is unsigned"), c.sign ? 0 : 1);
        Shutdown();
    }
}

TEST_F(UpdateTest, LuaLoadersTakeTextOnly) {
    Launch();
    ASSERT_TRUE(StepUntilLine(MAIN));
    EXPECT_EQ(Count("Content is unsigned"), 1);
    lua::LuaState* lua = AppFacade::Instance().GetManager<LuaManager>()->GetState();
    // A refused load returns nil and a message, and select(2, ...) picks the message. Mode 'b'
    // asks for bytecode outright and must be refused too. The last line joins 7 and 8 into "78",
    // showing that text still loads.
    lua->DoString("local bc = string.dump(function() return 42 end)\n"
                  "print('load: ' .. tostring(select(2, load(bc))))\n"
                  "print('load b: ' .. tostring(select(2, load(bc, 'x', 'b'))))\n"
                  "print('loadstring: ' .. tostring(select(2, loadstring(bc))))\n"
                  "print('text: ' .. load('return 7')() .. loadstring('return 8')())\n");
    for (const char* name : {"load: ", "load b: ", "loadstring: "}) {
        SCOPED_TRACE(name);
        long at = Index(name);
        // Index is negative when no line matches, so this has to hold before the cast below.
        ASSERT_GE(at, 0) << ::testing::PrintToString(log);
        EXPECT_NE(log[static_cast<std::size_t>(at)].find("wrong mode"), std::string::npos)
            << log[static_cast<std::size_t>(at)];
    }
    // The setting lets bytecode through.
    AppConst::AllowLuaBytecode = true;
    lua->DoString("print('allowed: ' .. load(string.dump(function() return 42 end))())");
    AppConst::AllowLuaBytecode = false;
    EXPECT_TRUE(Has("allowed: 42"));
    EXPECT_TRUE(Has("text: 78"));
}

}  // namespace
}  // namespace hearth::update_test
