// What a hostile server or a crafted archive can make the host hold or write: bodies longer than
// their manifest says, huge manifests and configurations, zip and bundle bombs, manifest sizes no
// file can have. Real servers on 127.0.0.1 and real archives made here.
#include <sys/resource.h>

#include <cstring>

#include "ArchiveKit.h"
#include "UpdateFixture.h"
#include "engine/AssetBundle.h"
#include "engine/TextAsset.h"
#include "zip/Zip.h"

namespace hearth::update_test {
namespace {

using Kind = dev::FaultRule::Kind;

constexpr const char* MAIN = "fixture: main";
constexpr std::uint64_t GIB = 1ull << 30;

// Peak resident memory of this process so far, in bytes.
std::uint64_t PeakRss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;
}

// Rewrites the uncompressed size that `archive` declares for `name`, in its local header and in
// the central directory, so the entry's data says one thing and its headers another.
std::string WithDeclaredSize(std::string archive, const std::string& name, std::uint32_t size) {
    auto patch = [&](std::uint32_t signature, std::size_t sizeAt, std::size_t nameLengthAt, std::size_t nameAt) {
        const std::string sig(reinterpret_cast<const char*>(&signature), 4);
        for (std::size_t at = archive.find(sig); at != std::string::npos; at = archive.find(sig, at + 1)) {
            std::uint16_t length = 0;
            std::memcpy(&length, archive.data() + at + nameLengthAt, 2);
            if (archive.compare(at + nameAt, length, name) != 0 || length != name.size()) continue;
            std::memcpy(archive.data() + at + sizeAt, &size, 4);
            return;
        }
        throw std::runtime_error("no entry " + name);
    };
    patch(0x04034b50, 22, 26, 30);  // local header
    patch(0x02014b50, 24, 28, 46);  // central directory
    return archive;
}

// A zip bomb of each kind is refused before or at its first extra byte: nothing beyond what the
// archive declares, and in all never more than the archive may hold, reaches the disk.
TEST(BoundedExtraction, ArchivesCannotWriteMoreThanTheyDeclare) {
    const std::string zeros(8 << 20, '\0');
    struct Case {
        const char* name;
        std::string archive;
        std::string error;
        std::uint64_t maxWritten;  // bytes in the destination afterwards, at most
    };
    const std::vector<Case> cases = {
        // 8 MiB of zeros deflate to a few KiB: honest sizes, a ratio no game content has.
        {"honest bomb", test::LibzipArchive({{"big.bin", zeros}}), "may hold", 0},
        // The headers say 1000 bytes, the data inflates to 8 MiB.
        {"entry inflating past its size",
         WithDeclaredSize(test::LibzipArchive({{"a.txt", "small"}, {"big.bin", zeros.substr(0, 100000)}}), "big.bin",
                          1000),
         "inflates past its declared size", 1000 + 5},
        {"entry ending before its size",
         WithDeclaredSize(test::LibzipArchive({{"a.txt", std::string(5000, 'x')}}), "a.txt", 6000), "a.txt", 6000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dest;
        test::LogCapture quiet;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.archive.data());
        try {
            Zip::UnZipDirectory(std::span(bytes, c.archive.size()), dest.Str() + "/", {}, 2048);
            ADD_FAILURE() << "extracted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
        std::uint64_t written = 0;
        for (auto& [path, data] : test::Tree(dest.Path())) written += data.size();
        EXPECT_LE(written, c.maxWritten);
    }
}

// A bundle entry is read only within its declared size and within a cap relative to the bundle.
TEST(BoundedBundles, EntriesCannotAskForMoreThanTheBundleMayHold) {
    const std::string index = R"({"assets": [{"path": "Config/a.txt", "type": "TextAsset"}]})";
    struct Case {
        const char* name;
        std::string bundle;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"honest", test::LibzipArchive({{"bundle.json", index}, {"Config/a.txt", std::string(10000, 'a')}}), true},
        // A tiny bundle whose entry declares 4 GiB: no allocation of that size is tried.
        {"declares 4 GiB",
         WithDeclaredSize(test::LibzipArchive({{"bundle.json", index}, {"Config/a.txt", "tiny"}}), "Config/a.txt",
                          0xFFFFFFF0u),
         false},
        // Declares less than it inflates to: only the declared bytes are read, and that is no entry.
        {"inflates past its size",
         WithDeclaredSize(test::LibzipArchive({{"bundle.json", index}, {"Config/a.txt", std::string(1 << 20, 'a')}}),
                          "Config/a.txt", 100),
         false},
        // 16 MiB of one letter in a bundle of some KiB: past the ratio a bundle may hold.
        {"honest bomb", test::LibzipArchive({{"bundle.json", index}, {"Config/a.txt", std::string(16 << 20, 'a')}}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        const std::uint64_t rssBefore = PeakRss();
        std::string error;
        auto bundle = engine::AssetBundle::LoadFromMemory(c.bundle, "bomb.ab", &error);
        ASSERT_TRUE(bundle) << error;
        auto text = bundle->LoadAsset<engine::TextAsset>("a.txt");
        EXPECT_EQ(static_cast<bool>(text), c.loads);
        if (!c.loads) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "bomb.ab")) << ::testing::PrintToString(log.Texts());
        }
        EXPECT_LT(PeakRss() - rssBefore, 64ull << 20);
    }
}

TEST(BoundedManifests, SizesNoFileCanHaveMakeTheManifestBad) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"a.ab|d|9223372036854775807\n", true},
        {"a.ab|d|9223372036854775808\n", false},
        {"a.ab|d|18446744073709551615\n", false},
        {"a.ab|d|18446744073709551616\n", false},
    };
    for (const auto& [text, good] : cases) {
        test::LogCapture log;
        GameManager::VersionDict dict;
        GameManager::SizeDict sizes;
        EXPECT_EQ(GameManager::DecodeVersionFile(text, dict, sizes), good) << text;
        EXPECT_EQ(log.Contains(engine::LogLevel::Error, "Bad size in version file"), !good) << text;
    }
}

// A hostile server: each fault is refused at once, the download or check is retried, and once
// the fault stops the game starts. The disk never holds more than the file's size in flight and
// memory does not grow with what the server offers.
class HostileServer : public UpdateTest {
protected:
    void SetUp() override {
        UpdateTest::SetUp();
        Publish("android", "version.txt", "extra.ab", BinaryBytes(10 * 1024));
    }
};

TEST_F(HostileServer, OverlongBodiesAndHugeManifestsAreCutOffAndRetried) {
    struct Case {
        const char* name;
        dev::FaultRule rule;
        const char* failure;  // the log line of the failed attempt
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"10 KiB file served as 1 GiB",
         {"/server/android/extra.ab", Kind::Overlong, 0, GIB, 0, 1},
         "Failed to load '",
         "the body is longer than 10240 bytes"},
        {"1 GiB manifest, announced",
         {"/server/android/version.txt", Kind::Huge, 0, GIB, 0, 1},
         "Failed to load version file: ",
         "the body is longer than 4194304 bytes"},
        {"1 GiB manifest, not announced",
         {"/server/data/xversion.txt", Kind::Overlong, 0, GIB, 0, 1},
         "Failed to load data version file: ",
         "the body is longer than 4194304 bytes"},
        {"1 GiB configuration",
         {"/server/1.0.0/config.txt", Kind::Overlong, 0, GIB, 0, 1},
         "Failed to Load Config File: ",
         "the body is longer than 1048576 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(DataDir());
        server.SetFaults({c.rule});
        const std::uint64_t rssBefore = PeakRss();
        Launch();
        std::uintmax_t peakDisk = 0;
        ASSERT_TRUE(StepUntil([&] {
            std::uintmax_t bytes = 0;
            std::error_code ec;
            for (auto it = fs::recursive_directory_iterator(DataDir(), ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec)) bytes += it->file_size(ec);
            peakDisk = std::max(peakDisk, bytes);
            return Has(MAIN);
        })) << ::testing::PrintToString(log);
        EXPECT_EQ(Count(c.failure), 1);
        EXPECT_TRUE(Has(c.reason)) << ::testing::PrintToString(log);
        EXPECT_EQ(test::ReadFile(CacheDir() + "extra.ab"), BinaryBytes(10 * 1024));
        EXPECT_EQ(TempFiles(), 0);
        // The installed content (archive, the file, the manifests, preferences) and one file in flight.
        EXPECT_LT(peakDisk, 256u * 1024) << peakDisk;
        EXPECT_LT(PeakRss() - rssBefore, 48ull << 20) << "grew by " << (PeakRss() - rssBefore);
        Shutdown();
    }
}

}  // namespace
}  // namespace hearth::update_test
