// benchRatio.cpp: a console reporter that also keeps every run's time.
#include "bench/benchRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <vector>

namespace {

class RecordingReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> secondsPerIteration;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration)
                continue;
            secondsPerIteration[r.benchmark_name()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

struct Value {
    std::string name;
    double value;
    const char* op;
    double limit;
};
std::vector<Value>& pendingValues()
{
    static std::vector<Value> values;
    return values;
}

void printLine(const std::string& name, double value, const char* op, double limit)
{
    std::printf("ratio %s %.3f goal %s %g\n", name.c_str(), value, op, limit);
}

} // namespace

void reportValue(const std::string& name, double value, const char* op, double limit)
{
    pendingValues().push_back({name, value, op, limit});
}

int runWithRatios(int argc, char** argv, std::span<const Ratio> ratios, std::span<const AllowanceRatio> allowances)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // The console reporter may leave a colour reset at the start of the next
    // line; end that line so that every ratio line starts with "ratio".
    std::fputs("\n", stdout);
    std::fflush(stdout);
    for (const Ratio& r : ratios) {
        const auto num = reporter.secondsPerIteration.find(r.numerator);
        const auto den = reporter.secondsPerIteration.find(r.denominator);
        if (num == reporter.secondsPerIteration.end() || den == reporter.secondsPerIteration.end() || den->second <= 0) {
            std::printf("ratio %s missing goal %s %g\n", r.name, r.op, r.limit);
            continue;
        }
        printLine(r.name, num->second / den->second, r.op, r.limit);
    }
    const auto seconds = [&](const char* name) {
        const auto at = reporter.secondsPerIteration.find(name);
        return at == reporter.secondsPerIteration.end() ? -1.0 : at->second;
    };
    for (const AllowanceRatio& a : allowances) {
        const double measured = seconds(a.measured), scaled = seconds(a.scaled), added = seconds(a.added);
        const double allowance = a.factor * scaled + added;
        if (measured < 0 || scaled < 0 || added < 0 || allowance <= 0) {
            std::printf("ratio %s missing goal %s %g\n", a.name, a.op, a.limit);
            continue;
        }
        printLine(a.name, measured / allowance, a.op, a.limit);
    }
    for (const Value& v : pendingValues())
        printLine(v.name, v.value, v.op, v.limit);
    pendingValues().clear();
    return 0;
}
