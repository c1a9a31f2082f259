// benchRatio.cpp: every benchmark shown once, then each ratio measured from rounds of adjacent runs.
#include "bench/benchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Seconds = std::map<std::string, double>;

constexpr std::string_view processTime = "/process_time";

// The processor time of the run where the benchmark measures its whole
// process's (a peer may draw on threads of its own): on a busy machine wall
// time also counts whatever else ran on the core. Kept under the name the
// ratio tables use, without the suffix that measure adds.
void record(Seconds& seconds, const std::vector<benchmark::BenchmarkReporter::Run>& runs)
{
    for (const auto& r : runs) {
        if (r.error_occurred || r.run_type != benchmark::BenchmarkReporter::Run::RT_Iteration)
            continue;
        std::string name = r.benchmark_name();
        const bool process = name.ends_with(processTime);
        if (process)
            name.resize(name.size() - processTime.size());
        const double time = process ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
        seconds[name] = time / benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
}

// The table everyone reads, and the names that ran under the given filter.
class ShowingReporter : public benchmark::ConsoleReporter {
public:
    Seconds seconds;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        record(seconds, runs);
        ConsoleReporter::ReportRuns(runs);
    }
};

// The rounds print nothing: one time per benchmark and round.
class QuietReporter : public benchmark::BenchmarkReporter {
public:
    Seconds seconds;
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override { record(seconds, runs); }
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

// The median of the rounds, the middle half of them as the spread, and
// every round's extremes last.
void printRounds(const char* name, std::vector<double> values, const char* op, double limit)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    const auto at = [&](double q) {
        const double place = q * static_cast<double>(n - 1);
        const auto below = static_cast<size_t>(place);
        const size_t above = std::min(below + 1, n - 1);
        return values[below] + (place - static_cast<double>(below)) * (values[above] - values[below]);
    };
    std::printf("ratio %s %.3f goal %s %g spread %.3f-%.3f n %zu all %.3f-%.3f\n", name, at(0.5), op, limit, at(0.25),
                at(0.75), n, values.front(), values.back());
}

// A filter that matches exactly one benchmark name.
std::string exactly(const std::string& name)
{
    std::string out = "^";
    for (const char c : name) {
        if (std::strchr("\\^$.|?*+()[]{}", c))
            out += '\\';
        out += c;
    }
    return out + "(" + std::string(processTime) + ")?$";
}

// Runs the named benchmarks one after another, the order turned by the
// round so that neither side of a ratio always runs first.
bool runRound(const std::vector<const char*>& names, size_t round, std::vector<double>& seconds)
{
    seconds.assign(names.size(), -1);
    for (size_t k = 0; k < names.size(); ++k) {
        const size_t at = (k + round) % names.size();
        QuietReporter quiet;
        benchmark::RunSpecifiedBenchmarks(&quiet, exactly(names[at]));
        const auto found = quiet.seconds.find(names[at]);
        if (found == quiet.seconds.end())
            return false;
        seconds[at] = found->second;
    }
    return true;
}

struct RoundFlags {
    size_t rounds = 15;
    std::string minTime = "--benchmark_min_time=0.02";
    bool ownMinTime = false; // the caller's --benchmark_min_time holds for the rounds too
};

// "--ratio_rounds=N" and "--ratio_min_time=SECONDS" are ours; every other
// flag goes to Google Benchmark.
RoundFlags takeRoundFlags(int& argc, char** argv)
{
    RoundFlags flags;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--ratio_rounds=", 15) == 0) {
            flags.rounds = static_cast<size_t>(std::max(1L, std::strtol(argv[i] + 15, nullptr, 10)));
        } else if (std::strncmp(argv[i], "--ratio_min_time=", 17) == 0) {
            flags.minTime = std::string("--benchmark_min_time=") + (argv[i] + 17);
        } else {
            flags.ownMinTime = flags.ownMinTime || std::strncmp(argv[i], "--benchmark_min_time=", 21) == 0;
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return flags;
}

} // namespace

void reportValue(const std::string& name, double value, const char* op, double limit)
{
    pendingValues().push_back({name, value, op, limit});
}

int runWithRatios(int argc, char** argv, std::span<const Ratio> ratios, std::span<const AllowanceRatio> allowances)
{
    const RoundFlags flags = takeRoundFlags(argc, argv);
    const size_t rounds = flags.rounds;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    ShowingReporter shown;
    benchmark::RunSpecifiedBenchmarks(&shown);
    // The console reporter may leave a colour reset at the start of the next
    // line; end that line so that every ratio line starts with "ratio".
    std::fputs("\n", stdout);
    std::fflush(stdout);
    if (!flags.ownMinTime) {
        // Shorter runs for the rounds: their median, not any one run, is the figure.
        std::string program = argv[0], minTime = flags.minTime;
        char* roundArgv[] = {program.data(), minTime.data(), nullptr};
        int roundArgc = 2;
        benchmark::Initialize(&roundArgc, roundArgv);
    }

    // A busy machine slows a single run by more than most goals allow: each
    // ratio is taken from its own benchmarks run side by side, round after
    // round, and the median of the rounds is what the line says.
    const auto measure = [&](const char* name, const std::vector<const char*>& names, const char* op, double limit,
                             const std::function<double(const std::vector<double>&)>& of) {
        for (const char* n : names)
            if (!shown.seconds.count(n)) {
                std::printf("ratio %s missing goal %s %g\n", name, op, limit);
                return;
            }
        std::vector<double> values, seconds;
        for (size_t round = 0; round < rounds; ++round) {
            if (!runRound(names, round, seconds)) {
                std::printf("ratio %s missing goal %s %g\n", name, op, limit);
                return;
            }
            const double value = of(seconds);
            if (value < 0) {
                std::printf("ratio %s missing goal %s %g\n", name, op, limit);
                return;
            }
            values.push_back(value);
        }
        printRounds(name, values, op, limit);
        std::fflush(stdout);
    };
    for (const Ratio& r : ratios)
        measure(r.name, {r.numerator, r.denominator}, r.op, r.limit,
                [](const std::vector<double>& s) { return s[1] > 0 ? s[0] / s[1] : -1.0; });
    for (const AllowanceRatio& a : allowances)
        measure(a.name, {a.measured, a.scaled, a.added}, a.op, a.limit,
                [&a](const std::vector<double>& s) {
                    const double allowance = a.factor * s[1] + s[2];
                    return allowance > 0 ? s[0] / allowance : -1.0;
                });
    benchmark::Shutdown();
    for (const Value& v : pendingValues())
        printLine(v.name, v.value, v.op, v.limit);
    pendingValues().clear();
    return 0;
}
