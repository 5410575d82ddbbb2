/*
 * Builds the texts of argument refusals. Every refusal comes from invalid(), which returns an
 * Error carrying the full text for the page and a shorter one without the cause. missing() is
 * invalid() with a fixed cause, while wrong_type and out_of_range only produce causes.
 */
#include "framework/op_args.hpp"

#include <limits>

namespace velbrook::framework::op_args {

using nlohmann::json;

// Operation "open" and key "path" give "invalid args `path` for command `open`: command open
// missing required key path".
Error missing(std::string_view operation, std::string_view key) {
  return invalid(operation, key, "command " + std::string(operation) + " missing required key " + std::string(key));
}

std::string wrong_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

std::string out_of_range(const json& value, std::string_view expected) {
  return "invalid value: " + describe_json(value) + ", expected " + std::string(expected);
}

// An unsigned value needs only the upper bound tested; a float such as 1.0 is not an integer and
// fails.
bool fits_int32(const json& value) {
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
  return value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
         value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
}

Error invalid(std::string_view operation, std::string_view key, std::string_view cause) {
  const std::string named = "invalid args `" + std::string(key) + "` for command `" + std::string(operation) + "`";
  // The cause may quote the value the page sent: the log keeps the names only.
  return Error{named + ": " + std::string(cause), Refusal::Failed, named};
}

}  // namespace velbrook::framework::op_args
