#include "op_args.hpp"

#include <limits>

namespace velbrook::framework::op_args {

using nlohmann::json;

namespace {
const json* find(const Invocation& inv, std::string_view key) {
  if (inv.bytes_payload || !inv.args.is_object()) return nullptr;
  auto it = inv.args.find(std::string(key));
  return it == inv.args.end() ? nullptr : &*it;
}

Error refuse_type(std::string_view operation, std::string_view key, const json& value, std::string_view expected) {
  return invalid(operation, key, wrong_type(value, expected));
}
}  // namespace

Error missing(std::string_view operation, std::string_view key) {
  return invalid(operation, key, "command " + std::string(operation) + " missing required key " + std::string(key));
}

std::string wrong_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_json(value) + ", expected " + std::string(expected);
}

std::string out_of_range(const json& value, std::string_view expected) {
  return "invalid value: " + describe_json(value) + ", expected " + std::string(expected);
}

bool fits_int32(const json& value) {
  if (value.is_number_unsigned())
    return value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<std::int32_t>::max());
  return value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
         value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
}

Error invalid(std::string_view operation, std::string_view key, std::string_view cause) {
  return fail("invalid args `" + std::string(key) + "` for command `" + std::string(operation) +
              "`: " + std::string(cause));
}

Result<std::string> string(const Invocation& inv, std::string_view operation, std::string_view key) {
  const json* value = find(inv, key);
  if (!value) return missing(operation, key);
  if (!value->is_string()) return refuse_type(operation, key, *value, "a string");
  return value->get<std::string>();
}

Result<std::optional<std::string>> optional_string(const Invocation& inv, std::string_view operation,
                                                   std::string_view key) {
  const json* value = find(inv, key);
  if (!value || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return refuse_type(operation, key, *value, "a string");
  return std::optional<std::string>(value->get<std::string>());
}

Result<bool> boolean(const Invocation& inv, std::string_view operation, std::string_view key) {
  const json* value = find(inv, key);
  if (!value) return missing(operation, key);
  if (!value->is_boolean()) return refuse_type(operation, key, *value, "a boolean");
  return value->get<bool>();
}

Result<bool> optional_boolean(const Invocation& inv, std::string_view operation, std::string_view key, bool fallback) {
  const json* value = find(inv, key);
  if (!value || value->is_null()) return fallback;
  if (!value->is_boolean()) return refuse_type(operation, key, *value, "a boolean");
  return value->get<bool>();
}

Result<std::int32_t> optional_int32(const Invocation& inv, std::string_view operation, std::string_view key,
                                    std::int32_t fallback) {
  const json* value = find(inv, key);
  if (!value || value->is_null()) return fallback;
  if (!value->is_number_integer()) return refuse_type(operation, key, *value, "i32");
  if (!fits_int32(*value)) return invalid(operation, key, out_of_range(*value, "i32"));
  return static_cast<std::int32_t>(value->get<std::int64_t>());
}

Result<std::vector<std::string>> string_list(const Invocation& inv, std::string_view operation, std::string_view key) {
  const json* value = find(inv, key);
  if (!value) return missing(operation, key);
  if (!value->is_array()) return refuse_type(operation, key, *value, "a sequence of strings");
  std::vector<std::string> out;
  for (const auto& item : *value) {
    if (!item.is_string()) return refuse_type(operation, key, item, "a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace velbrook::framework::op_args
