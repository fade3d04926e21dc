// What the benchmarks share: clocks, and a fresh process for each measurement.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Bench {

using Figures = std::vector<double>;

// Of this process.
double cpuSeconds();
double residentBytes();

double median(Figures figures);

// Runs a measurement in a child process, so that each starts with an untouched heap, and gives its
// figures. One that fails raises a std::runtime_error.
Figures isolated(const std::function<Figures()>& measure);

// Prints one line of the table.
void report(const std::string& what, const std::string& detail, double figure, double limit,
            const std::string& unit);

std::string rounded(double figure, int decimals);

void benchmarkScale();
void benchmarkLive();

} // namespace Bench
