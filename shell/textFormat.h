// textFormat.h: fills the %d, %02d and %s fields of the string-table texts.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

// The texts come from the resources, so a field without its argument (or an
// unknown field) must never read what is not there: missing arguments give
// nothing, unknown fields stay as they are, "%%" gives "%". Arguments are
// taken in order.
using TextArgument = std::variant<long long, std::string_view>;
std::string formatText(std::string_view format, std::initializer_list<TextArgument> arguments);
