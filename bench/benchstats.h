#pragma once

#include <QList>
#include <QString>
#include <algorithm>
#include <cstdio>

// Order statistics of one series of timings, and the line format scripts/bench
// reads: "row:" label, count, median, p90, minimum, unit; "ratio:" label, value, goal.
namespace benchstats {

struct Summary {
    int count = 0;
    double median = 0;
    double p90 = 0;
    double min = 0;
};

// Nearest-rank percentile of a sorted series; q in [0, 1].
inline double percentile(const QList<double> &sorted, double q)
{
    if (sorted.isEmpty())
        return 0;
    const qsizetype rank = qsizetype(q * double(sorted.size() - 1) + 0.5);
    return sorted.at(std::clamp<qsizetype>(rank, 0, sorted.size() - 1));
}

inline Summary summarize(QList<double> values)
{
    std::sort(values.begin(), values.end());
    Summary s;
    s.count = int(values.size());
    s.median = percentile(values, 0.5);
    s.p90 = percentile(values, 0.9);
    s.min = values.isEmpty() ? 0 : values.first();
    return s;
}

inline void printRow(const char *label, const Summary &s, const char *unit)
{
    std::printf("row:\t%s\t%d\t%.1f\t%.1f\t%.1f\t%s\n", label, s.count, s.median, s.p90, s.min,
                unit);
    std::fflush(stdout);
}

inline void printRatio(const char *label, double value, const char *goal)
{
    std::printf("ratio:\t%s\t%.2f\t%s\n", label, value, goal);
    std::fflush(stdout);
}

} // namespace benchstats
