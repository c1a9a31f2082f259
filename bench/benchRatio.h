// benchRatio.h: runs a program's benchmarks and ends with one ratio line per comparison.
#pragma once

#include <span>
#include <string>

// "ratio NAME VALUE goal OP LIMIT spread LOW-HIGH n ROUNDS all MIN-MAX":
// numerator's time per iteration divided by denominator's, each round running
// the two one after the other (which first turns with the round); VALUE is
// the median of the rounds and the spread their middle half. Names are full
// benchmark names as Google Benchmark prints them (with their arguments); a
// benchmark registered with MeasureProcessCPUTime() is timed by its process's
// processor time, any other by its wall time.
struct Ratio {
    const char* name;
    const char* numerator;
    const char* denominator;
    const char* op; // "<=" or ">="
    double limit;
};

// A timing against an allowance made of two others run beside it: the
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

// Runs every registered benchmark once for the table (honouring the usual
// --benchmark_* flags), then the rounds of each ratio whose benchmarks ran
// and prints its line, the allowance ratios after the plain ones. Flags of its
// own: --ratio_rounds=N (15) and --ratio_min_time=SECONDS for each run of a
// round (0.02; a given --benchmark_min_time holds instead). Returns the
// process exit code.
int runWithRatios(int argc, char** argv, std::span<const Ratio> ratios, std::span<const AllowanceRatio> allowances = {});

// For comparisons that are not two timings (peak memory, say): printed with
// the ratio lines of the next runWithRatios, or at once if it already ran.
void reportValue(const std::string& name, double value, const char* op, double limit);
