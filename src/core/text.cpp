/*
 * ASCII-only case handling, trimming, file-extension extraction and error-text descriptions of
 * JSON values.
 */
#include "core/text.hpp"

#include <QString>

#include <algorithm>

namespace velbrook {

namespace {
// Only 'A' to 'Z' change, so the bytes of multi-byte UTF-8 compare unchanged.
char lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c); }
}  // namespace

std::string_view trim(std::string_view s, std::string_view blanks) {
  const auto first = s.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // Example: "  ab \n" gives first 2 and last 3, a length of 2, so "ab". An all-blank or empty
  // input returns empty.
  return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

bool iequals(std::string_view a, std::string_view b) {
  // The size check must come first, because std::equal with three iterators reads as many
  // characters of b as a has.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string lower_extension(std::string_view path) {
  const auto cut = path.find_last_of("\\/");
  const std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const auto dot = name.rfind('.');
  // ".bashrc" (dot at 0) gives empty, and "a." gives an empty extension too.
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view extension = name.substr(dot + 1);
  // Qt lower-cases by Unicode rules, so non-ASCII letters are folded as well.
  return QString::fromUtf8(extension.data(), qsizetype(extension.size())).toLower().toStdString();
}

std::string describe_json(const nlohmann::json& value) {
  using nlohmann::json;
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return "integer `" + value.dump() + "`";
    case json::value_t::number_float: return "floating point `" + value.dump() + "`";
    // The replace handler swaps invalid UTF-8 for U+FFFD instead of letting dump throw.
    case json::value_t::string: return "string " + value.dump(-1, ' ', false, json::error_handler_t::replace);
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "value";
  }
}

}  // namespace velbrook
