#ifndef BENCHLATENCY_H
#define BENCHLATENCY_H

// Latency figures shared by the benchmarks: the median and the 99th
// percentile of the samples, as counters in microseconds.

#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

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

#endif // BENCHLATENCY_H
