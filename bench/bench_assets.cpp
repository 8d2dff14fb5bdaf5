// Bundle figures, measured against their peers in the same run:
//   bundle_name_memo     AssetManager::GetAssetBundleName on memoized paths, against one
//                        std::unordered_map lookup of the already lower-cased key.
//   bundle_500_sprites   opening a bundle of 500 sprites and loading them all, against decoding
//                        the same PNG files from loose files with stb_image.
// The files are made once in a temporary folder (removed at exit) and read once before timing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "BenchRunner.h"
#include "app/AppConst.h"
#include "assets/AssetManager.h"
#include "assets/BundleNaming.h"
#include "engine/AppFacts.h"
#include "engine/AssetBundle.h"
#include "engine/BundleWriter.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Sprite.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

namespace fs = std::filesystem;
using namespace hearth;

constexpr int SPRITES = 500;
constexpr int SIDE = 64;
constexpr const char* CONFIG = "Sprites/Role|3\nUI|3\nConfig|2\nAudio|3\nEffects|1";

class Fixture {
public:
    Fixture() {
        engine::Log::SetConsole(false);
        mFolder = fs::temp_directory_path() / ("hearth-bench-assets-" + std::to_string(getpid()));
        fs::create_directories(mFolder / "package/ab");
        fs::create_directories(mFolder / "loose");
        engine::AppFacts::Shared().SetPackagedDataPath((mFolder / "package").string());
        engine::AppFacts::Shared().SetWritableDataPath((mFolder / "data").string());
        AppConst::IsLogger = false;

        engine::BundleWriter config;
        config.Add("AssetConfig", engine::AssetType::TextAsset, CONFIG);
        config.Write((mFolder / "package/ab/assetconfig.ab").string());

        // Sprites with some texture to them, so decoding does real work.
        std::mt19937 rng(20240601);
        engine::BundleWriter sprites;
        for (int i = 0; i < SPRITES; ++i) {
            std::vector<std::uint8_t> rgba(SIDE * SIDE * 4);
            for (int p = 0; p < SIDE * SIDE; ++p) {
                rgba[p * 4 + 0] = static_cast<std::uint8_t>((p % SIDE) * 4);
                rgba[p * 4 + 1] = static_cast<std::uint8_t>((p / SIDE) * 4);
                rgba[p * 4 + 2] = static_cast<std::uint8_t>(rng() & 0x3f);
                rgba[p * 4 + 3] = 255;
            }
            std::string png;
            stbi_write_png_to_func(
                [](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); }, &png,
                SIDE, SIDE, 4, rgba.data(), SIDE * 4);
            const std::string name = "sprite_" + std::to_string(i);
            sprites.AddTexture("Effects/" + name + ".png", png, {{name, {0, 0, SIDE, SIDE}}});
            std::ofstream((mFolder / "loose" / (name + ".png")).string(), std::ios::binary) << png;
            mNames.push_back(name);
            mLoose.push_back((mFolder / "loose" / (name + ".png")).string());
        }
        mBundle = (mFolder / "package/ab/effects.ab").string();
        sprites.Write(mBundle);

        // Paths as the game writes them, and the lower-cased keys of the peer's map.
        const char* roots[] = {"Sprites/Role/Hero/idle_", "UI/Main/Panels/frame_", "Config/item.data",
                               "Audio/Sound/UI_click_"};
        for (int i = 0; i < 64; ++i) mPaths.push_back(std::string(roots[i % 4]) + std::to_string(i) + ".png");
        mManager = engine::Node::Create("Main")->Add<AssetManager>();
        mManager->Initialize();
        for (auto& p : mPaths) {
            mKeys.push_back(ToLowerAscii(p));
            mPeerMap.emplace(mKeys.back(), mManager->GetAssetBundleName(p));
        }
        // Warm the page cache for both sides.
        engine::AssetBundle::LoadFromFile(mBundle)->Unload(true);
        for (auto& f : mLoose) {
            std::ifstream in(f, std::ios::binary);
            std::string s((std::istreambuf_iterator<char>(in)), {});
        }
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }

    engine::Engine mEngine;
    fs::path mFolder;
    AssetManager* mManager = nullptr;
    std::vector<std::string> mPaths, mKeys;
    std::unordered_map<std::string, std::string> mPeerMap;
    std::string mBundle;
    std::vector<std::string> mNames, mLoose;
};

Fixture& F() {
    static Fixture fixture;
    return fixture;
}

void NameOurs(benchmark::State& state) {
    Fixture& f = F();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& name = f.mManager->GetAssetBundleName(f.mPaths[i++ & 63]);
        benchmark::DoNotOptimize(name.data());
    }
}

void NamePeer(benchmark::State& state) {
    Fixture& f = F();
    std::size_t i = 0;
    for (auto _ : state) {
        auto it = f.mPeerMap.find(f.mKeys[i++ & 63]);
        benchmark::DoNotOptimize(it->second.data());
    }
}

void SpritesOurs(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        auto bundle = engine::AssetBundle::LoadFromFile(f.mBundle);
        std::size_t loaded = 0;
        for (auto& name : f.mNames) loaded += bundle->LoadAsset<engine::Sprite>(name) != nullptr;
        if (loaded != f.mNames.size()) state.SkipWithError("a sprite did not load");
        bundle->Unload(true);
    }
}

void SpritesPeer(benchmark::State& state) {
    Fixture& f = F();
    for (auto _ : state) {
        for (auto& file : f.mLoose) {
            int w = 0, h = 0, n = 0;
            stbi_uc* pixels = stbi_load(file.c_str(), &w, &h, &n, 4);
            if (!pixels) state.SkipWithError("stb_image failed");
            benchmark::DoNotOptimize(pixels);
            stbi_image_free(pixels);
        }
    }
}

BENCHMARK(NameOurs)->Name("bundle_name_memo/ours");
BENCHMARK(NamePeer)->Name("bundle_name_memo/peer");
BENCHMARK(SpritesOurs)->Name("bundle_500_sprites/ours")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SpritesPeer)->Name("bundle_500_sprites/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

HEARTH_BENCH_MAIN()
