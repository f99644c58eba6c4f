#pragma once
// Frame timings for the benchmark scenes: mean and 99th percentile, printed as one JSON line.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace dz::bench {

inline double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Timings {
    std::vector<double> ms;
    double Mean() const {
        double s = 0;
        for (double v : ms) {
            s += v;
        }
        return ms.empty() ? 0 : s / static_cast<double>(ms.size());
    }
    double Percentile(double p) const {
        if (ms.empty()) {
            return 0;
        }
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        const size_t i =
            std::min(sorted.size() - 1, static_cast<size_t>(p * static_cast<double>(sorted.size())));
        return sorted[i];
    }
    double Min() const { return ms.empty() ? 0 : *std::min_element(ms.begin(), ms.end()); }
};

// Reads "--name value" from the arguments, else the fallback.
inline int IntArg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 0; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], name) == 0) {
            return std::atoi(argv[i + 1]);
        }
    }
    return fallback;
}

} // namespace dz::bench
