// args.cpp: strict parsing, so a typo never silently falls back to a default.
#include "tools/tool/args.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

Args parseArgs(int argc, char** argv, int first, const std::vector<std::string>& valueOptions,
               const std::vector<std::string>& flags)
{
    Args args;
    // Names have to match in full; a shortened option counts as unknown.
    const auto listed = [](const std::vector<std::string>& list, const std::string& s) {
        for (const std::string& l : list)
            if (l == s)
                return true;
        return false;
    };
    for (int i = first; i < argc; ++i) {
        const std::string a = argv[i];
        // Anything without two leading dashes is positional, so "-5" passes as an operand, and so
        // does "--" alone.
        if (a.size() > 2 && a[0] == '-' && a[1] == '-') {
            if (listed(flags, a)) {
                // Built first and moved in: assigning the literal straight into
                // the map's string trips GCC 12's false -Wrestrict report.
                args.options.insert_or_assign(a, std::string(1, '1'));
                continue;
            }
            if (!listed(valueOptions, a))
                throw UsageError{"unknown option " + a};
            // The next argument is taken whatever it looks like, which lets a value be negative,
            // as in "--x -3".
            if (i + 1 >= argc)
                throw UsageError{a + " needs a value"};
            // A repeated option keeps its last value.
            args.options[a] = argv[++i];
            continue;
        }
        args.positional.push_back(a);
    }
    return args;
}

long long parseInteger(const std::string& text)
{
    std::string_view s = text;
    bool negative = false;
    // The sign is taken off by hand because from_chars accepts none for an unsigned type. A second
    // sign, as in "--5", is therefore refused, while "-0x10" gives -16.
    if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    int base = 10;
    // from_chars does not know the 0x prefix. A bare "0x" is left to the decimal reading, which
    // stops at the x and is refused.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    unsigned long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    // The end has to be reached, so "12a" is refused. Holding v to 2^63 - 1 keeps the negation
    // below from overflowing; the lowest number accepted is thus -(2^63 - 1).
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v > 0x7FFFFFFFFFFFFFFFull)
        throw UsageError{"not a number: " + text};
    const long long value = static_cast<long long>(v);
    return negative ? -value : value;
}

double parseReal(const std::string& text)
{
    // Hexadecimal goes through parseInteger, so "0x10" gives 16 but the fraction "0x1.8", which
    // strtod would take, is refused.
    if (text.size() > 2 && (text.find("0x") != std::string::npos || text.find("0X") != std::string::npos))
        return static_cast<double>(parseInteger(text));
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod also accepts "inf" and "nan" and turns 1e999 into infinity; the finite test refuses
    // all three.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v))
        throw UsageError{"not a number: " + text};
    return v;
}

namespace {

std::vector<std::string> splitCommas(const std::string& text, size_t count)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        // Empty parts are kept, so "1,,2" has three, and the number parser then refuses the middle
        // one.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Even an empty text yields one part, so a count of 0 can never be met.
    if (parts.size() != count)
        throw UsageError{"expected " + std::to_string(count) + " comma-separated values: " + text};
    return parts;
}

} // namespace

std::vector<double> parseReals(const std::string& text, size_t count)
{
    std::vector<double> out;
    for (const std::string& p : splitCommas(text, count))
        out.push_back(parseReal(p));
    return out;
}

std::vector<long long> parseIntegers(const std::string& text, size_t count)
{
    std::vector<long long> out;
    for (const std::string& p : splitCommas(text, count))
        out.push_back(parseInteger(p));
    return out;
}

std::optional<long long> integerOption(const Args& args, const std::string& name, long long lo, long long hi)
{
    const auto it = args.options.find(name);
    // An absent option is no error; the caller chooses what its absence means.
    if (it == args.options.end())
        return std::nullopt;
    const long long v = parseInteger(it->second);
    // Both bounds are themselves allowed.
    if (v < lo || v > hi)
        throw UsageError{name + " must lie in " + std::to_string(lo) + " … " + std::to_string(hi)};
    return v;
}

std::optional<double> realOption(const Args& args, const std::string& name)
{
    const auto it = args.options.find(name);
    if (it == args.options.end())
        return std::nullopt;
    return parseReal(it->second);
}

bool hasOption(const Args& args, const std::string& name) { return args.options.count(name) != 0; }
