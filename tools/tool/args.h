// args.h: the developer tool's command-line options.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

// Thrown for a bad command line; main prints the usage line and exits 2.
struct UsageError {
    std::string what;
};

struct Args {
    std::map<std::string, std::string> options; // "--name" → value
    std::vector<std::string> positional;
};

// Options are "--name value"; names listed in flags take no value.
Args parseArgs(int argc, char** argv, int first, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flags = {});

// Whole numbers may be decimal or 0x hexadecimal.
long long parseInteger(const std::string& text);
double parseReal(const std::string& text);
// "a,b" or "a,b,c,…" with exactly count parts.
std::vector<double> parseReals(const std::string& text, size_t count);
std::vector<long long> parseIntegers(const std::string& text, size_t count);

std::optional<long long> integerOption(const Args& args, const std::string& name, long long lo, long long hi);
std::optional<double> realOption(const Args& args, const std::string& name);
bool hasOption(const Args& args, const std::string& name);
