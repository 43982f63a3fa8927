#pragma once

// Helpers shared by the benchmarks: a step's time, the median of several runs, and the output streams. The time is wall
// time; with BENCH_CLOCK=cpu in the environment it is the calling thread's processor time instead, which
// other work on a busy machine disturbs far less (the steps timed here run on one thread).

#include <QByteArray>
#include <QElapsedTimer>
#include <QTextStream>
#include <QtGlobal>

#include <ctime>

#include <algorithm>
#include <functional>
#include <vector>

namespace BenchTiming {

inline bool cpuClock()
{
    static const bool cpu = qgetenv("BENCH_CLOCK") == "cpu";
    return cpu;
}

inline double threadCpuMs()
{
#ifdef Q_OS_UNIX
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#else
    return double(std::clock()) * 1e3 / CLOCKS_PER_SEC; // the process's time, close enough for one thread
#endif
}

inline double elapsedMs(const std::function<void()>& step)
{
    if (cpuClock()) {
        const double start = threadCpuMs();
        step();
        return threadCpuMs() - start;
    }
    QElapsedTimer timer;
    timer.start();
    step();
    return double(timer.nsecsElapsed()) / 1e6;
}

// -1 when there is nothing to take the median of.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

inline QTextStream& err()
{
    static QTextStream stream(stderr);
    return stream;
}

} // namespace BenchTiming
