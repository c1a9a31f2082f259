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

// A timing against an allowance made of two others of the same run: the
// ratio line's value is measured / (factor × scaled + added), so a goal of
// "<= 1" reads "measured stays within factor × scaled plus added".
struct AllowanceRatio {
    const char* name;
    const char* measured;
    double factor;
    const char* scaled;
    const char* added;
    const char* op; // "<=" or ">="
    double limit;
};

// Runs every registered benchmark (honouring the usual --benchmark_* flags),
// then prints the ratio lines, the allowance ratios after the plain ones.
// Returns the process exit code.
int runWithRatios(int argc, char** argv, std::span<const Ratio> ratios, std::span<const AllowanceRatio> allowances = {});

// For comparisons that are not two timings (peak memory, say): printed with
// the ratio lines of the next runWithRatios, or at once if it already ran.
void reportValue(const std::string& name, double value, const char* op, double limit);
