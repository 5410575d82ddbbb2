#pragma once
// The pieces of an argument refusal,
// "invalid args `<key>` for command `<operation>`: <cause>", for the
// table-driven reader (command_args.hpp) and the checks that operations make
// of the values it read.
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

}  // namespace velbrook::framework::op_args
