#pragma once
// Argument reading for the plug-in operations: each reader takes one key of
// the request's argument object and fails with
// "invalid args `<key>` for command `<operation>`: <cause>". The host
// commands' table-driven reader words its refusals with the same pieces.
#include "framework/invocation.hpp"
#include "core/result.hpp"
#include "core/text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velbrook::framework::op_args {

Error invalid(std::string_view operation, std::string_view key, std::string_view cause);
// The refusal of a required key that is not there.
Error missing(std::string_view operation, std::string_view key);
// The causes of a value of the wrong JSON type and of one out of its type's
// range: "invalid type: <value>, expected <expected>", "invalid value: ...".
std::string wrong_type(const nlohmann::json& value, std::string_view expected);
std::string out_of_range(const nlohmann::json& value, std::string_view expected);
// Whether an integer value lies within a signed 32-bit integer's range.
bool fits_int32(const nlohmann::json& value);

// A required string.
Result<std::string> string(const Invocation& inv, std::string_view operation, std::string_view key);
// A string that may be missing or null.
Result<std::optional<std::string>> optional_string(const Invocation& inv, std::string_view operation,
                                                   std::string_view key);
// A required boolean.
Result<bool> boolean(const Invocation& inv, std::string_view operation, std::string_view key);
// A boolean that may be missing or null, then `fallback`.
Result<bool> optional_boolean(const Invocation& inv, std::string_view operation, std::string_view key, bool fallback);
// A signed 32-bit integer that may be missing or null, then `fallback`.
Result<std::int32_t> optional_int32(const Invocation& inv, std::string_view operation, std::string_view key,
                                    std::int32_t fallback);
// A required list of strings.
Result<std::vector<std::string>> string_list(const Invocation& inv, std::string_view operation, std::string_view key);

}  // namespace velbrook::framework::op_args
