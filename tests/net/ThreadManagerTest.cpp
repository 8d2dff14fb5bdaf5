// The worker thread: extraction jobs with their reports, unknown jobs, failures, and stopping.
// Waits on the worker are condition-variable waits that end as soon as the awaited report comes
// (bounded, so a broken worker fails the test instead of hanging it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestSupport.h"
#include "app/NotiConst.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "net/ThreadManager.h"
#include "zip/Zip.h"

using namespace hearth;
using namespace hearth::test;
using Strings = std::vector<std::string>;

namespace {

constexpr auto PATIENCE = std::chrono::seconds(60);

// What one job's handler received, written on the worker thread.
class Reports {
public:
    ThreadManager::Handler Handler(std::function<void(const NotiData&)> also = {}) {
        return [this, also](const NotiData& data) {
            {
                std::lock_guard<std::mutex> lock(mLock);
                names.push_back(data.evName);
                if (const float* f = data.ParamAs<float>()) fractions.push_back(*f);
                if (data.evName == NotiConst::EXTRACT_FINISH) finishValueEmpty = !data.evParam.has_value();
                if (std::this_thread::get_id() != mMain) offMain++;
            }
            mChanged.notify_all();
            if (also) also(data);
        };
    }
    bool WaitFinish() {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, PATIENCE,
                                 [this] { return !names.empty() && names.back() == NotiConst::EXTRACT_FINISH; });
    }
    Strings Names() {
        std::lock_guard<std::mutex> lock(mLock);
        return names;
    }

    Strings names;
    std::vector<float> fractions;
    bool finishValueEmpty = false;
    std::size_t offMain = 0;

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::thread::id mMain = std::this_thread::get_id();
};

// Error lines, from whichever thread logs them.
class ErrorLines {
public:
    ErrorLines() {
        engine::Log::SetConsole(false);
        mHandle = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            if (level != engine::LogLevel::Error) return;
            {
                std::lock_guard<std::mutex> lock(mLock);
                mLines.emplace_back(text);
            }
            mChanged.notify_all();
        });
    }
    ~ErrorLines() {
        engine::Log::RemoveListener(mHandle);
        engine::Log::SetConsole(true);
    }
    bool WaitFor(const std::string& fragment) {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, PATIENCE, [&] {
            for (auto& l : mLines)
                if (l.find(fragment) != std::string::npos) return true;
            return false;
        });
    }

private:
    int mHandle;
    std::mutex mLock;
    std::condition_variable mChanged;
    Strings mLines;
};

const std::string EMPTY_ARCHIVE = std::string("PK\x05\x06", 4) + std::string(18, '\0');

class WorkerFixture : public ::testing::Test {
protected:
    void SetUp() override { manager = engine::Node::Create("main")->Add<ThreadManager>(); }

    // An archive of `files` files of `size` bytes under "pack/", as bytes.
    std::string Archive(int files, std::size_t size) {
        const std::string folder = tmp.Str() + "/src" + std::to_string(mArchives) + "/pack";
        for (int i = 0; i < files; ++i) {
            std::string data(size, '\0');
            for (std::size_t k = 0; k < size; ++k) data[k] = static_cast<char>((k * 7 + i) % 251);
            tmp.Write("src" + std::to_string(mArchives) + "/pack/d" + std::to_string(i % 3) + "/f" + std::to_string(i),
                      data);
        }
        const std::string path = tmp.Str() + "/a" + std::to_string(mArchives++) + ".zip";
        Zip::ZipDerctory(folder, path, "", 6, 4096);
        return ReadFile(path);
    }
    ThreadEvent Extract(const std::string& bytes, const std::string& destination) {
        return ThreadEvent(NotiConst::EXTRACT_FILE, {bytes, destination});
    }
    std::string Dest(const std::string& name) const { return tmp.Str() + "/" + name + "/"; }
    std::size_t FilesIn(const std::string& folder) const {
        std::size_t n = 0;
        std::error_code ec;
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); it != decltype(it)(); ++it)
            n += it->is_regular_file();
        return n;
    }

    // Declared before the engine: handlers outlive the workers that call them.
    Reports first, second;
    ErrorLines errors;
    TempDir tmp;
    engine::Engine engine;
    ThreadManager* manager = nullptr;

private:
    int mArchives = 0;
};

TEST_F(WorkerFixture, ExtractFileReportsProgressThenFinishOnTheWorker) {
    const std::string bytes = Archive(5, 3000);
    engine.Step(0.1);  // first active: the worker starts
    manager->AddEvent(Extract(bytes, Dest("out")), first.Handler());
    ASSERT_TRUE(first.WaitFinish());
    EXPECT_EQ(first.Names(), (Strings{"ExtractUpdate", "ExtractUpdate", "ExtractUpdate", "ExtractUpdate",
                                      "ExtractUpdate", "ExtractFinish"}));
    EXPECT_TRUE(std::is_sorted(first.fractions.begin(), first.fractions.end()));
    EXPECT_GT(first.fractions.front(), 0.0f);
    EXPECT_LT(first.fractions.back(), 1.0f);
    EXPECT_TRUE(first.finishValueEmpty);
    EXPECT_EQ(first.offMain, first.names.size());
    EXPECT_EQ(FilesIn(Dest("out")), 5u);
    EXPECT_EQ(ReadFile(Dest("out") + "pack/d1/f4").size(), 3000u);
}

TEST_F(WorkerFixture, EmptyArchiveFinishesWithoutProgress) {
    manager->AddEvent(Extract(EMPTY_ARCHIVE, Dest("out")), first.Handler());
    engine.Step(0.1);
    ASSERT_TRUE(first.WaitFinish());
    EXPECT_EQ(first.Names(), (Strings{"ExtractFinish"}));
}

// Jobs queued before the worker starts run in order, each reporting to the handler queued with
// it; unknown keys and "ExtractStream" are taken from the queue without a report.
TEST_F(WorkerFixture, EachJobReportsToItsOwnHandlerAndUnknownJobsAreSilent) {
    Reports silent;
    manager->AddEvent(Extract(Archive(2, 500), Dest("one")), first.Handler());
    manager->AddEvent(ThreadEvent(NotiConst::EXTRACT_STREAM, {}), silent.Handler());
    manager->AddEvent(ThreadEvent("NoSuchJob", {std::any(1)}), silent.Handler());
    manager->AddEvent(Extract(Archive(3, 500), Dest("two")), second.Handler());
    engine.Step(0.1);
    ASSERT_TRUE(second.WaitFinish());
    ASSERT_TRUE(first.WaitFinish());
    EXPECT_EQ(first.Names(), (Strings{"ExtractUpdate", "ExtractUpdate", "ExtractFinish"}));
    EXPECT_EQ(second.Names(), (Strings{"ExtractUpdate", "ExtractUpdate", "ExtractUpdate", "ExtractFinish"}));
    EXPECT_TRUE(silent.Names().empty());
    EXPECT_EQ(FilesIn(Dest("one")), 2u);
    EXPECT_EQ(FilesIn(Dest("two")), 3u);
}

TEST_F(WorkerFixture, FailedJobIsLoggedAndReportedAndTheLoopGoesOn) {
    Reports unfinished;
    engine.Step(0.1);
    manager->AddEvent(Extract("this is not a zip archive at all", Dest("bad")), first.Handler());
    manager->AddEvent(ThreadEvent(NotiConst::EXTRACT_FILE, {EMPTY_ARCHIVE}), unfinished.Handler());
    manager->AddEvent(Extract(EMPTY_ARCHIVE, Dest("good")), second.Handler());
    ASSERT_TRUE(second.WaitFinish());
    EXPECT_TRUE(errors.WaitFor("cannot open the archive"));
    EXPECT_TRUE(errors.WaitFor("ExtractFile: expects"));
    // A failed extraction says so, instead of leaving its waiter without a finish for ever.
    EXPECT_EQ(first.Names(), (Strings{"ExtractFailed"}));
    EXPECT_TRUE(unfinished.Names().empty());
}

// Destroying the manager while a job runs: the job finishes before the destruction returns, and
// a job queued afterwards waits in the shared queue for the next manager's worker.
TEST_F(WorkerFixture, DestroyLetsTheRunningJobFinishAndTheQueueOutlivesTheManager) {
    std::mutex lock;
    std::condition_variable changed;
    bool running = false, destroyRequested = false;
    engine.Step(0.1);
    manager->AddEvent(Extract(Archive(6, 20000), Dest("big")), first.Handler([&](const NotiData& data) {
        if (data.evName != NotiConst::EXTRACT_UPDATE) return;
        std::unique_lock<std::mutex> guard(lock);
        if (running) return;
        running = true;
        changed.notify_all();
        // Hold the job mid-way until the destruction has been asked for.
        changed.wait_for(guard, PATIENCE, [&] { return destroyRequested; });
    }));
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, PATIENCE, [&] { return running; }));
        destroyRequested = true;
    }
    changed.notify_all();
    manager->Destroy();
    engine.Step(0.1);  // OnDestroy: stop flag and join
    EXPECT_EQ(first.Names().back(), "ExtractFinish");
    EXPECT_EQ(FilesIn(Dest("big")), 6u);

    manager = nullptr;
    auto* next = engine::Node::Create("main2")->Add<ThreadManager>();
    next->AddEvent(Extract(EMPTY_ARCHIVE, Dest("later")), second.Handler());
    engine.Step(0.1);
    ASSERT_TRUE(second.WaitFinish());
}

}  // namespace
