#pragma once
// The table-driven argument reader of the host commands and the plug-in
// operations: each lists its arguments with their types; the reader takes
// them from the request's JSON object in that order and stops at the first
// that fails.
#include "framework/invocation.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velbrook::framework {

enum class ArgType {
  AppHandle,       // nothing is read: the framework supplies the application
  Handle,          // unsigned 64-bit integer
  OptionalHandle,  // as Handle; missing or null is none
  UInt32,          // unsigned 32-bit integer
  Int32,           // signed 32-bit integer
  OptionalInt32,   // as Int32; missing or null is none
  Float64,         // any number
  Bool,
  OptionalBool,  // missing or null is none
  String,
  OptionalString,  // missing or null is none
  StringList,      // a list of strings
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

using ArgValue = std::variant<std::monostate, std::uint64_t, std::optional<std::uint64_t>, std::uint32_t, std::int32_t,
                              std::optional<std::int32_t>, double, bool, std::optional<bool>, std::string,
                              std::optional<std::string>, std::vector<std::string>>;

class CommandArgs {
 public:
  void set(const std::string& key, ArgValue value) { values_[key] = std::move(value); }
  std::uint64_t handle(const std::string& key) const { return std::get<std::uint64_t>(values_.at(key)); }
  std::optional<std::uint64_t> optional_handle(const std::string& key) const {
    return std::get<std::optional<std::uint64_t>>(values_.at(key));
  }
  std::uint32_t uint32(const std::string& key) const { return std::get<std::uint32_t>(values_.at(key)); }
  std::int32_t int32(const std::string& key) const { return std::get<std::int32_t>(values_.at(key)); }
  std::optional<std::int32_t> optional_int32(const std::string& key) const {
    return std::get<std::optional<std::int32_t>>(values_.at(key));
  }
  double float64(const std::string& key) const { return std::get<double>(values_.at(key)); }
  bool boolean(const std::string& key) const { return std::get<bool>(values_.at(key)); }
  std::optional<bool> optional_boolean(const std::string& key) const {
    return std::get<std::optional<bool>>(values_.at(key));
  }
  const std::string& string(const std::string& key) const { return std::get<std::string>(values_.at(key)); }
  const std::optional<std::string>& optional_string(const std::string& key) const {
    return std::get<std::optional<std::string>>(values_.at(key));
  }
  const std::vector<std::string>& string_list(const std::string& key) const {
    return std::get<std::vector<std::string>>(values_.at(key));
  }

 private:
  std::map<std::string, ArgValue> values_;
};

// Whether a missing or null value of `type` is none rather than a refusal.
bool is_optional(ArgType type);

// Reads `specs` from the invocation's arguments. The error text is
// "invalid args `<key>` for command `<command>`: <cause>".
Result<CommandArgs> read_command_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const Invocation& invocation);

// As read_command_args, for a plug-in operation: a refusal is answered on
// the invocation's reply, and then there are no arguments.
std::optional<CommandArgs> read_operation_args(Invocation& invocation, const std::string& operation,
                                               const std::vector<ArgSpec>& specs);

// The JSON reader's description of why `value` is not of `type`, or none.
std::optional<std::string> describe_mismatch(const nlohmann::json& value, ArgType type);

}  // namespace velbrook::framework
