// Zip helpers against real archives from three writers, extracted into real folders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "ArchiveKit.h"
#include "TestSupport.h"
#include "zip/Zip.h"

using namespace hearth;
using namespace hearth::test;

namespace {

using Files = std::map<std::string, std::string>;

std::string Noise(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

// The end of the last entry's data: where the central directory starts.
float CentralDirectoryFraction(const std::string& archive) {
    std::size_t eocd = archive.rfind(std::string("PK\x05\x06", 4));
    std::uint32_t offset = 0;
    std::memcpy(&offset, archive.data() + eocd + 16, 4);
    return static_cast<float>(static_cast<double>(offset) / static_cast<double>(archive.size()));
}

// Trees equal, where "*" in `expected` stands for any content (a file cut short by an error).
void ExpectTree(const Files& actual, const Files& expected) {
    std::vector<std::string> a, e;
    for (auto& [k, v] : actual) a.push_back(k);
    for (auto& [k, v] : expected) e.push_back(k);
    ASSERT_EQ(a, e);
    for (auto& [k, v] : expected)
        if (v != "*") {
            EXPECT_EQ(actual.at(k), v) << k;
        }
}

// Every extraction runs in a fresh folder: <root>/dest/ is the destination; anything the case
// prepares outside it must be there unchanged afterwards.
class ZipFixture : public ::testing::Test {
protected:
    fs::path Dest() const { return tmp.Path() / "dest"; }
    std::string DestStr() const { return Dest().string() + "/"; }
    // Everything under the root that is not under dest/.
    Files Outside() const {
        Files all = Tree(tmp.Path()), out;
        for (auto& [k, v] : all)
            if (k.rfind("dest", 0) != 0) out[k] = v;
        return out;
    }
    TempDir tmp;
    LogCapture log;
};

struct ExtractCase {
    const char* name;
    std::function<std::string(const fs::path& scratch, const fs::path& root)> archive;
    std::function<void(const fs::path& root, const fs::path& dest)> prepare;  // may be empty
    Files expected;       // the destination's tree afterwards (folders "x/", links "x@")
    int progressReports;  // on success
    std::string error;    // fragment of the error; empty: success
};

void PrintTo(const ExtractCase& c, std::ostream* os) { *os << c.name; }

class Extraction : public ZipFixture, public ::testing::WithParamInterface<ExtractCase> {};

TEST_P(Extraction, WritesExactlyTheExpectedTree) {
    const ExtractCase& c = GetParam();
    TempDir scratch;
    const std::string bytes = c.archive(scratch.Path(), tmp.Path());
    if (c.prepare) c.prepare(tmp.Path(), Dest());
    const Files outsideBefore = Outside();

    std::vector<float> progress;
    std::string error;
    try {
        Zip::UnZipDirectory(
            std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), DestStr(),
            [&](float f) { progress.push_back(f); }, 2048);
    } catch (const std::exception& e) {
        error = e.what();
    }

    ExpectTree(Tree(Dest()), c.expected);
    EXPECT_EQ(Outside(), outsideBefore) << "something was written outside the destination";
    EXPECT_EQ(OpenFilesBelow(tmp.Path()), 0);
    if (c.error.empty()) {
        EXPECT_EQ(error, "");
        EXPECT_EQ(static_cast<int>(progress.size()), c.progressReports);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        for (float f : progress) {
            EXPECT_TRUE(f >= 0 && f <= 1) << f;
        }
    } else {
        EXPECT_NE(error.find(c.error), std::string::npos) << "error: " << error;
    }
}

const std::string BIG = Noise(300000, 7);
const std::string TEXT = "hello, hearth\n";

std::string MakeLink(const fs::path& at, const fs::path& target) {
    fs::create_directories(at.parent_path());
    fs::create_symlink(target, at);
    return target.string();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Extraction,
    ::testing::Values(
        ExtractCase{"NestedFilesDeflated",
                    [](auto&, auto&) {
                        return LibzipArchive({{"a.txt", TEXT}, {"ab/x/big.bin", BIG}, {"ab/y.txt", "y"}});
                    },
                    {},
                    Files{{"a.txt", TEXT}, {"ab/", ""}, {"ab/x/", ""}, {"ab/x/big.bin", BIG}, {"ab/y.txt", "y"}},
                    3,
                    ""},
        ExtractCase{"EmptyFileFirstStopsEverything",
                    [](auto&, auto&) {
                        return LibzipArchive({{"empty.txt", "", Item::Stored}, {"a.txt", TEXT}, {"b/c.txt", TEXT}});
                    },
                    {},
                    Files{},
                    0,
                    ""},
        ExtractCase{"EmptyFileLaterStopsThere",
                    [](auto&, auto&) {
                        return LibzipArchive({{"a.txt", TEXT}, {"b/empty", "", Item::Stored}, {"c.txt", TEXT}});
                    },
                    {},
                    Files{{"a.txt", TEXT}},
                    1,
                    ""},
        ExtractCase{"FolderEntriesWriteNothing",
                    [](auto&, auto&) {
                        return LibzipArchive({{"lonely/", "", Item::Folder},
                                              {"data/", "", Item::Folder},
                                              {"data/sub/", "", Item::Folder},
                                              {"data/sub/x.bin", BIG}});
                    },
                    {},
                    Files{{"data/", ""}, {"data/sub/", ""}, {"data/sub/x.bin", BIG}},
                    4,
                    ""},
        ExtractCase{
            "BackslashNamesLandLikeSlashNames",
            [](auto&, auto&) {
                return RawArchive({{"data\\", "", Item::Folder}, {"data\\sub\\x.txt", TEXT}, {"data\\y.txt", "y"}});
            },
            {},
            Files{{"data/", ""}, {"data/sub/", ""}, {"data/sub/x.txt", TEXT}, {"data/y.txt", "y"}},
            3,
            ""},
        ExtractCase{"InfoZipTreeWithEmptyFolder",
                    [](const fs::path& s, auto&) {
                        fs::create_directories(s / "data/empty");
                        fs::create_directories(s / "data/sub/deeper");
                        std::ofstream(s / "data/a.txt") << TEXT;
                        std::ofstream(s / "data/sub/b.bin", std::ios::binary) << BIG;
                        std::ofstream(s / "data/sub/deeper/c.txt") << "c";
                        return InfoZipArchive(s, "-r data");
                    },
                    {},
                    Files{{"data/", ""},
                          {"data/a.txt", TEXT},
                          {"data/sub/", ""},
                          {"data/sub/b.bin", BIG},
                          {"data/sub/deeper/", ""},
                          {"data/sub/deeper/c.txt", "c"}},
                    7,
                    ""},
        ExtractCase{"InfoZipEmptyFileFirst",
                    [](const fs::path& s, auto&) {
                        std::ofstream(s / "empty.txt");
                        std::ofstream(s / "a.txt") << TEXT;
                        return InfoZipArchive(s, "empty.txt a.txt");
                    },
                    {},
                    Files{},
                    0,
                    ""},
        ExtractCase{"EmptyArchive", [](auto&, auto&) { return LibzipArchive({}); }, {}, Files{}, 0, ""},
        // Refused names: files before the bad entry stay, nothing lands outside.
        ExtractCase{"ParentTraversal",
                    [](auto&, auto&) {
                        return LibzipArchive({{"ok.txt", TEXT}, {"../outside.txt", TEXT}});
                    },
                    {},
                    Files{{"ok.txt", TEXT}},
                    0,
                    "\"../outside.txt\""},
        ExtractCase{"DeepTraversal",
                    [](auto&, auto&) {
                        return LibzipArchive({{"a/b/../../../outside.txt", TEXT}});
                    },
                    {},
                    Files{},
                    0,
                    "\"a/b/../../../outside.txt\""},
        ExtractCase{"BackslashTraversal",
                    [](auto&, auto&) {
                        return RawArchive({{"..\\outside.txt", TEXT}});
                    },
                    {},
                    Files{},
                    0,
                    "\"../outside.txt\""},
        ExtractCase{"TraversalFolderEntry",
                    [](auto&, auto&) {
                        return RawArchive({{"..\\up\\", "", Item::Folder}});
                    },
                    {},
                    Files{},
                    0,
                    "\"../up/\""},
        ExtractCase{"AbsoluteName",
                    [](auto&, auto&) {
                        return LibzipArchive({{"/tmp/hearth-zip-absolute-test.txt", TEXT}});
                    },
                    {},
                    Files{},
                    0,
                    "absolute"},
        ExtractCase{"DriveLetter",
                    [](auto&, auto&) {
                        return RawArchive({{"C:\\x.txt", TEXT}});
                    },
                    {},
                    Files{},
                    0,
                    "drive letter"},
        ExtractCase{"SymlinkEntry",
                    [](auto&, auto&) {
                        return LibzipArchive({{"ok.txt", TEXT}, {"link", "../", Item::Symlink}, {"link/x", TEXT}});
                    },
                    {},
                    Files{{"ok.txt", TEXT}},
                    0,
                    "\"link\": the entry is a symbolic link"},
        ExtractCase{"InfoZipSymlinkEntry",
                    [](const fs::path& s, auto&) {
                        fs::create_directories(s / "data");
                        fs::create_symlink("../../outside", s / "data/link");
                        return InfoZipArchive(s, "-r -y data");
                    },
                    {},
                    Files{},
                    0,
                    "\"data/link\""},
        ExtractCase{"LinkedFolderInDestination",
                    [](auto&, auto&) {
                        return LibzipArchive({{"link/evil.txt", TEXT}});
                    },
                    [](const fs::path& root, const fs::path& dest) {
                        fs::create_directories(root / "elsewhere");
                        MakeLink(dest / "link", root / "elsewhere");
                    },
                    Files{{"link@", ""}}, 0, "\"link/evil.txt\""},
        ExtractCase{"LinkedFileInDestination",
                    [](auto&, auto&) {
                        return LibzipArchive({{"victim.txt", "overwritten"}});
                    },
                    [](const fs::path& root, const fs::path& dest) {
                        std::ofstream(root / "victim.txt") << "original";
                        MakeLink(dest / "victim.txt", root / "victim.txt");
                    },
                    Files{{"victim.txt@", ""}}, 0, "\"victim.txt\""},
        // Damaged archives.
        ExtractCase{
            "NotAnArchive", [](auto&, auto&) { return Noise(5000, 3); }, {}, Files{}, 0, "cannot open the archive"},
        ExtractCase{"Truncated",
                    [](auto&, auto&) {
                        std::string a = LibzipArchive({{"a.txt", TEXT}, {"b.bin", BIG}});
                        return a.substr(0, a.size() - 30);
                    },
                    {},
                    Files{},
                    0,
                    "cannot open the archive"},
        ExtractCase{
            "CorruptEntryData",
            [](auto&, auto&) {
                std::string marked = "MARK" + Noise(50000, 9);
                std::string a = LibzipArchive({{"a.txt", TEXT}, {"b.bin", marked, Item::Stored}, {"c.txt", TEXT}});
                a[a.find("MARK") + 20000] ^= 0x55;
                return a;
            },
            {},
            Files{{"a.txt", TEXT}, {"b.bin", "*"}},
            0,
            "\"b.bin\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The file form reads the same archive the same way, and progress is the fraction of the archive
// read: after the last entry, everything up to the central directory.
TEST_F(ZipFixture, FileFormMatchesMemoryFormAndReportsReadFraction) {
    const std::string bytes =
        LibzipArchive({{"d/", "", Item::Folder}, {"d/a.bin", BIG}, {"d/b.txt", TEXT}, {"c.bin", Noise(90000, 2)}});
    const fs::path archive = tmp.Write("in.zip", bytes);
    std::vector<float> fromFile, fromMemory;
    Zip::UnZipDirectory(
        archive.string(), (tmp.Path() / "file").string() + "/", [&](float f) { fromFile.push_back(f); }, 2048);
    Zip::UnZipDirectory(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
        (tmp.Path() / "memory").string(),  // no final "/": still the folder
        [&](float f) { fromMemory.push_back(f); }, 2048);
    EXPECT_EQ(Tree(tmp.Path() / "file"), Tree(tmp.Path() / "memory"));
    EXPECT_EQ(ReadFile(tmp.Path() / "file/d/a.bin"), BIG);
    EXPECT_EQ(fromFile, fromMemory);
    ASSERT_EQ(fromFile.size(), 4u);
    EXPECT_EQ(fromFile[0], 0.0f);  // a leading folder entry: nothing of an entry read yet
    EXPECT_GT(fromFile[1], static_cast<float>(BIG.size()) / static_cast<float>(bytes.size()) * 0.99f);
    EXPECT_FLOAT_EQ(fromFile.back(), CentralDirectoryFraction(bytes));
    EXPECT_EQ(OpenFilesBelow(tmp.Path()), 0);
}

TEST_F(ZipFixture, FileFormClosesEverythingOnDamage) {
    std::string bytes = LibzipArchive({{"a.txt", TEXT}, {"b.bin", "MARK" + Noise(40000, 4), Item::Stored}});
    bytes[bytes.find("MARK") + 30000] ^= 0x01;
    const fs::path archive = tmp.Write("bad.zip", bytes);
    EXPECT_THROW(Zip::UnZipDirectory(archive.string(), DestStr(), {}, 2048), std::runtime_error);
    EXPECT_TRUE(fs::exists(Dest() / "a.txt"));
    EXPECT_EQ(OpenFilesBelow(tmp.Path()), 0);
    EXPECT_THROW(Zip::UnZipDirectory((tmp.Path() / "missing.zip").string(), DestStr(), {}, 2048), std::system_error);
}

TEST_F(ZipFixture, UnZipFileDropsFoldersAndRefusesTheSameNames) {
    const fs::path good = tmp.Write(
        "good.zip",
        LibzipArchive({{"top/", "", Item::Folder}, {"top/mid/x.txt", "x"}, {"y.txt", "y"}, {"z\\w.txt", "w"}}));
    Zip::UnZipFile(good.string(), DestStr(), 2048);
    EXPECT_EQ(Tree(Dest()), (Files{{"x.txt", "x"}, {"y.txt", "y"}, {"w.txt", "w"}}));

    const fs::path bad = tmp.Write("bad.zip", LibzipArchive({{"ok.txt", "k"}, {"a/..", "up"}}));
    EXPECT_THROW(Zip::UnZipFile(bad.string(), (tmp.Path() / "flat").string(), 2048), std::runtime_error);
    EXPECT_EQ(Tree(tmp.Path() / "flat"), (Files{{"ok.txt", "k"}}));

    const fs::path empty =
        tmp.Write("empty.zip", LibzipArchive({{"a.txt", "a"}, {"e", "", Item::Stored}, {"b.txt", "b"}}));
    Zip::UnZipFile(empty.string(), (tmp.Path() / "stop").string(), 2048);
    EXPECT_EQ(Tree(tmp.Path() / "stop"), (Files{{"a.txt", "a"}}));
}

// What libzip reads back from an archive: name → (method, bytes).
std::map<std::string, std::pair<int, std::string>> Entries(const fs::path& archive) {
    std::map<std::string, std::pair<int, std::string>> out;
    int code = 0;
    zip_t* za = zip_open(archive.c_str(), ZIP_RDONLY, &code);
    if (!za) return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        std::string data(st.size, '\0');
        if (zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0)) {
            zip_fread(f, data.data(), data.size());
            zip_fclose(f);
        }
        out[st.name] = {st.comp_method, data};
    }
    zip_discard(za);
    return out;
}

TEST_F(ZipFixture, ZipFileWritesOneEntryNamedAfterTheSource) {
    const fs::path source = tmp.Write("deep/folder/data.bin", BIG);
    const std::string stored = (tmp.Path() / "stored.zip").string(), packed = (tmp.Path() / "packed.zip").string();
    Zip::ZipFile(source.string(), stored, 0, 4096);
    Zip::ZipFile(source.string(), packed, 9, 4096);
    using E = std::map<std::string, std::pair<int, std::string>>;
    EXPECT_EQ(Entries(stored), (E{{"data.bin", {ZIP_CM_STORE, BIG}}}));
    EXPECT_EQ(Entries(packed), (E{{"data.bin", {ZIP_CM_DEFLATE, BIG}}}));

    const std::string missing = (tmp.Path() / "nope.txt").string();
    try {
        Zip::ZipFile(missing, (tmp.Path() / "x.zip").string(), 5, 4096);
        FAIL() << "no error for a missing source";
    } catch (const FileNotFoundError& e) {
        EXPECT_STREQ(e.what(), ("The specified file " + missing + " could not be found.").c_str());
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "x.zip"));
}

TEST_F(ZipFixture, ZipDerctoryKeepsTheFolderNameEmptyFoldersAndSkipsFilteredExtensions) {
    tmp.Write("src/pack/a.txt", "a");
    tmp.Write("src/pack/a.txt.meta", "meta");
    tmp.Write("src/pack/sub/b.lua", "b");
    tmp.Write("src/pack/.hidden", "h");
    fs::create_directories(tmp.Path() / "src/pack/empty/inner");
    for (const std::string folder : {"src/pack", "src/pack/"}) {
        const std::string archive = (tmp.Path() / "out.zip").string();
        Zip::ZipDerctory((tmp.Path() / folder).string(), archive, ".meta|.manifest", 6, 2048);
        using E = std::map<std::string, std::pair<int, std::string>>;
        EXPECT_EQ(Entries(archive), (E{{"pack/a.txt", {ZIP_CM_DEFLATE, "a"}},
                                       {"pack/sub/b.lua", {ZIP_CM_DEFLATE, "b"}},
                                       {"pack/.hidden", {ZIP_CM_DEFLATE, "h"}},
                                       {"pack/empty/inner/", {ZIP_CM_STORE, ""}}}))
            << folder;
        // And it unpacks into the same tree, the filtered file aside.
        fs::remove_all(Dest());
        Zip::UnZipDirectory(archive, DestStr(), {}, 2048);
        Files expected = Tree(tmp.Path() / "src");
        expected.erase("pack/a.txt.meta");
        expected.erase("pack/empty/");
        expected.erase("pack/empty/inner/");
        EXPECT_EQ(Tree(Dest()), expected);
    }
    // Everything filtered out: still an archive, with no entries.
    tmp.Write("onlymeta/x.meta", "m");
    const std::string none = (tmp.Path() / "none.zip").string();
    Zip::ZipDerctory((tmp.Path() / "onlymeta").string(), none, ".meta", 6, 2048);
    EXPECT_TRUE(fs::exists(none));
    EXPECT_TRUE(Entries(none).empty());
}

TEST_F(ZipFixture, GetFileListMarksOnlyLeafEmptyFolders) {
    const std::string root = tmp.Str();
    auto sorted = [](std::vector<std::string> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    fs::create_directories(tmp.Path() / "empty");
    EXPECT_EQ(Zip::GetFileList(root + "/empty"), (std::vector<std::string>{root + "/empty/"}));

    fs::create_directories(tmp.Path() / "holder/a");
    fs::create_directories(tmp.Path() / "holder/b/c");
    EXPECT_EQ(sorted(Zip::GetFileList(root + "/holder")),
              (std::vector<std::string>{root + "/holder/a/", root + "/holder/b/c/"}));

    tmp.Write("mixed/f1", "1");
    tmp.Write("mixed/sub/f2", "2");
    tmp.Write("mixed/f3", "3");
    std::vector<std::string> list = Zip::GetFileList(root + "/mixed");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back(), root + "/mixed/sub/f2");  // a folder's own files come before its sub-folders
    EXPECT_EQ(sorted({list[0], list[1]}), (std::vector<std::string>{root + "/mixed/f1", root + "/mixed/f3"}));
}

}  // namespace
