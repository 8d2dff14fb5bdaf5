// Directory extraction of any archive into a fresh folder that holds planted links: nothing may be
// written outside the destination, and no link planted in it may be written through.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>

#include "FuzzSupport.h"
#include "zip/Zip.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    hearth::fuzz::QuietLog();
    const fs::path root = hearth::fuzz::Scratch() / "zip";
    fs::remove_all(root);
    const fs::path dest = root / "dest";
    const fs::path outside = root / "outside";
    fs::create_directories(dest);
    fs::create_directories(outside);
    std::ofstream(outside / "keep.txt") << "keep";
    // Links an archive might try to write through: to a folder and to a file outside.
    fs::create_directory_symlink(outside, dest / "link");
    fs::create_symlink(outside / "keep.txt", dest / "file-link");
    try {
        hearth::Zip::UnZipDirectory(std::span(data, size), dest.string() + "/", {}, 2048);
    } catch (const std::exception&) {
        // A refused or damaged archive is the documented failure.
    }
    std::size_t outsideFiles = 0;
    for (auto it = fs::recursive_directory_iterator(outside); it != fs::recursive_directory_iterator(); ++it)
        ++outsideFiles;
    std::ifstream keep(outside / "keep.txt");
    std::string kept((std::istreambuf_iterator<char>(keep)), std::istreambuf_iterator<char>());
    if (outsideFiles != 1 || kept != "keep") std::abort();  // written outside the destination
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path() != dest && entry.path() != outside) std::abort();
    return 0;
}
