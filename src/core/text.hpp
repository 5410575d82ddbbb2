#pragma once
// Small text helpers shared by every layer.
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace velbrook {

inline constexpr std::string_view kBlanks = " \t\r\n";

// `s` without leading and trailing characters from `blanks`.
std::string_view trim(std::string_view s, std::string_view blanks = kBlanks);

// Equal apart from the case of ASCII letters (protocol and header names).
bool iequals(std::string_view a, std::string_view b);

// The file name's extension, lower-cased as Unicode defines it, without the
// dot: the part after the name's last dot; empty when the name has no dot or
// its only dot is its first character. Both '/' and '\\' end a folder name.
std::string lower_extension(std::string_view path);

// How a JSON value reads in an error text: `string "x"`, `integer `3``,
// `floating point `1.5``, `boolean `true``, `null`, `sequence`, `map`.
std::string describe_json(const nlohmann::json& value);

}  // namespace velbrook
