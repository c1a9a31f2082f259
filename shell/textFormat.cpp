// textFormat.cpp: a small printf for the fields the translated texts use.
#include "shell/textFormat.h"

#include <cstdio>
#include <vector>

// Copies the format in one left-to-right pass, filling %d and %s fields with the arguments in
// order and turning %% into one percent sign; a percent sign that starts no such field stays as
// text.
std::string formatText(std::string_view format, std::initializer_list<TextArgument> arguments)
{
    const std::vector<TextArgument> args(arguments);
    size_t next = 0;
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // %d, %02d (any width with an optional zero flag) and %s.
        size_t j = i + 1;
        const bool zero = j < format.size() && format[j] == '0';
        if (zero)
            ++j;
        int width = 0;
        // The bound is tested before each digit, so a width reaches 999 at most; %1000d stops at
        // 100, fails the letter test below and stays as text.
        while (j < format.size() && format[j] >= '0' && format[j] <= '9' && width < 100)
            width = width * 10 + (format[j++] - '0');
        if (j >= format.size() || (format[j] != 'd' && format[j] != 's')) {
            out.push_back(c); // not a field we fill: keep it as text
            continue;
        }
        const TextArgument* a = next < args.size() ? &args[next] : nullptr;
        // A missing or wrongly typed argument still takes its turn: its field is only padding, and
        // later fields keep their places.
        ++next;
        std::string field;
        if (format[j] == 'd') {
            if (a && std::holds_alternative<long long>(*a)) {
                char buffer[32];
                std::snprintf(buffer, sizeof buffer, "%lld", std::get<long long>(*a));
                field = buffer;
            }
        } else if (a && std::holds_alternative<std::string_view>(*a)) {
            field = std::string(std::get<std::string_view>(*a));
        }
        const bool negative = !field.empty() && field[0] == '-';
        // Zeros go in after a minus sign, so -5 under %03d becomes -05; %s pads with spaces on the
        // left, even with the zero flag.
        while (static_cast<int>(field.size()) < width)
            field.insert(zero && format[j] == 'd' ? (negative ? 1u : 0u) : 0u, 1, zero && format[j] == 'd' ? '0' : ' ');
        out += field;
        i = j;
    }
    return out;
}
