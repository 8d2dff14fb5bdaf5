#pragma once
// Shared main for the benchmark programs. Benchmarks come in pairs named "<figure>/ours" and
// "<figure>/peer"; after Google Benchmark's own report, one line per pair is printed:
//   <figure> <ours ns> <peer ns> <ours/peer ratio>
// (real time per iteration). Peers run in the same process, on the same input.
namespace hearth::bench {
int RunBenchmarks(int argc, char** argv);
}

#define HEARTH_BENCH_MAIN()                                                                                            \
    int main(int argc, char** argv) { return hearth::bench::RunBenchmarks(argc, argv); }
