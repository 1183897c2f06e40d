#ifndef BENCHRIG_H
#define BENCHRIG_H

// What the benchmark programs share: latency figures, a silent log and the
// run of the registered benchmarks.

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unistd.h>
#include <vector>

// The median and the 99th percentile of the samples, as counters in
// microseconds.
inline void reportLatency(benchmark::State &state, std::vector<qint64> samplesNs)
{
    if (samplesNs.empty())
        return;
    std::sort(samplesNs.begin(), samplesNs.end());
    const auto at = [&](double q) {
        const size_t i = std::min(samplesNs.size() - 1, size_t(q * double(samplesNs.size())));
        return double(samplesNs[i]) / 1000.0;
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
}

// Drops every log line: the benchmarks measure the work, not the log.
inline void quietLog(QtMsgType, const QMessageLogContext &, const QString &)
{
}

// Runs the benchmarks with the results on standard error (standard output may
// be silenced), then ends the process at once: threads that never stop keep
// running to the end.
[[noreturn]] inline void runBenchmarksAndExit(int &argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_Tabular);
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fflush(stderr);
    _exit(0);
}

#endif // BENCHRIG_H
