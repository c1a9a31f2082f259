// benchRatio.h: runs a program's benchmarks and ends with one ratio line per comparison.
#pragma once

#include <span>
#include <string>

// "ratio NAME VALUE goal OP LIMIT": numerator's time per iteration divided by
// denominator's, both measured in the same run. Names are full benchmark
// names as Google Benchmark prints them (with their arguments).
struct Ratio {
    const char* name;
    const char* numerator;
    const char* denominator;
    const char* op; // "<=" or ">="
    double limit;
};

// Runs every registered benchmark (honouring the usual --benchmark_* flags),
// then prints the ratio lines. Returns the process exit code.
int runWithRatios(int argc, char** argv, std::span<const Ratio> ratios);

// For comparisons that are not two timings (peak memory, say): printed with
// the ratio lines of the next runWithRatios, or at once if it already ran.
void reportValue(const std::string& name, double value, const char* op, double limit);
