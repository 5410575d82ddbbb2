#pragma once
// The table-driven argument reader of the host commands: each command lists
// its arguments with their types; the reader takes them from the request's
// JSON object in that order and stops at the first that fails.
#include "framework/invocation.hpp"
#include "core/result.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace velbrook::host {

enum class ArgType {
  AppHandle,       // nothing is read: the framework supplies the application
  Handle,          // unsigned 64-bit integer
  OptionalHandle,  // as Handle; missing or null is none
  Int32,           // signed 32-bit integer
  Bool,
  String,
  OptionalString,  // missing or null is none
};

struct ArgSpec {
  std::string key;
  ArgType type;
};

using ArgValue = std::variant<std::monostate, std::uint64_t, std::optional<std::uint64_t>, std::int32_t, bool,
                              std::string, std::optional<std::string>>;

class CommandArgs {
 public:
  void set(const std::string& key, ArgValue value) { values_[key] = std::move(value); }
  std::uint64_t handle(const std::string& key) const { return std::get<std::uint64_t>(values_.at(key)); }
  std::optional<std::uint64_t> optional_handle(const std::string& key) const {
    return std::get<std::optional<std::uint64_t>>(values_.at(key));
  }
  std::int32_t int32(const std::string& key) const { return std::get<std::int32_t>(values_.at(key)); }
  bool boolean(const std::string& key) const { return std::get<bool>(values_.at(key)); }
  const std::string& string(const std::string& key) const { return std::get<std::string>(values_.at(key)); }
  const std::optional<std::string>& optional_string(const std::string& key) const {
    return std::get<std::optional<std::string>>(values_.at(key));
  }

 private:
  std::map<std::string, ArgValue> values_;
};

// Reads `specs` from the invocation's arguments. The error text is
// "invalid args `<key>` for command `<command>`: <cause>".
Result<CommandArgs> read_command_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const framework::Invocation& invocation);

// The JSON reader's description of why `value` is not of `type`, or none.
std::optional<std::string> describe_mismatch(const nlohmann::json& value, ArgType type);

}  // namespace velbrook::host
