#include "BenchRunner.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace hearth::bench {
namespace {

// Collects per-iteration real times while the console reporter prints as usual.
class PairReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            std::string name = run.benchmark_name();
            // Strip decorations such as "/real_time" or "/iterations:100".
            for (const char* tail : {"/real_time", "/process_time", "/manual_time"})
                if (auto at = name.find(tail); at != std::string::npos) name.erase(at);
            if (auto at = name.find("/iterations:"); at != std::string::npos) name.erase(at);
            auto slash = name.rfind('/');
            if (slash == std::string::npos) continue;
            std::string figure = name.substr(0, slash);
            std::string side = name.substr(slash + 1);
            double ns = run.GetAdjustedRealTime();
            // Convert to nanoseconds whatever unit the benchmark chose.
            switch (run.time_unit) {
            case benchmark::kSecond: ns *= 1e9; break;
            case benchmark::kMillisecond: ns *= 1e6; break;
            case benchmark::kMicrosecond: ns *= 1e3; break;
            default: break;
            }
            if (side == "ours") mFigures[figure].first = ns;
            if (side == "peer") mFigures[figure].second = ns;
            if (mOrder.empty() || mOrder.back() != figure) {
                bool seen = false;
                for (auto& f : mOrder) seen |= f == figure;
                if (!seen) mOrder.push_back(figure);
            }
        }
    }
    void PrintPairs() const {
        std::printf("\nname ours peer ratio\n");
        for (const auto& figure : mOrder) {
            auto [ours, peer] = mFigures.at(figure);
            if (ours <= 0 || peer <= 0) continue;
            std::printf("%s %.1f %.1f %.3f\n", figure.c_str(), ours, peer, ours / peer);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::pair<double, double>> mFigures;
    std::vector<std::string> mOrder;
};

}  // namespace

int RunBenchmarks(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    PairReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    reporter.PrintPairs();
    return 0;
}

}  // namespace hearth::bench
