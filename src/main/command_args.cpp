#include "command_args.hpp"

#include "framework/op_args.hpp"

namespace velbrook::host {

using nlohmann::json;
namespace op_args = framework::op_args;

namespace {

const char* expected_name(ArgType type) {
  switch (type) {
    case ArgType::Handle:
    case ArgType::OptionalHandle: return "u64";
    case ArgType::Int32: return "i32";
    case ArgType::Bool: return "a boolean";
    case ArgType::String:
    case ArgType::OptionalString: return "a string";
    case ArgType::AppHandle: break;
  }
  return "a value";
}

}  // namespace

std::optional<std::string> describe_mismatch(const json& value, ArgType type) {
  const auto invalid_type = [&] { return op_args::wrong_type(value, expected_name(type)); };
  const auto invalid_value = [&] { return op_args::out_of_range(value, expected_name(type)); };
  switch (type) {
    case ArgType::AppHandle: return std::nullopt;
    case ArgType::Handle:
    case ArgType::OptionalHandle:
      if (value.is_number_unsigned()) return std::nullopt;
      // The parser stores non-negative numbers as unsigned, but a value built
      // in the host from a signed integer stays signed: only a negative one fails.
      if (value.is_number_integer())
        return value.get<std::int64_t>() < 0 ? invalid_value() : std::optional<std::string>();
      return invalid_type();
    case ArgType::Int32:
      if (!value.is_number_integer()) return invalid_type();
      return op_args::fits_int32(value) ? std::nullopt : std::optional(invalid_value());
    case ArgType::Bool: return value.is_boolean() ? std::nullopt : std::optional(invalid_type());
    case ArgType::String:
    case ArgType::OptionalString: return value.is_string() ? std::nullopt : std::optional(invalid_type());
  }
  return invalid_type();
}

Result<CommandArgs> read_command_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const framework::Invocation& invocation) {
  CommandArgs out;
  for (const auto& spec : specs) {
    if (spec.type == ArgType::AppHandle) continue;
    const auto refuse = [&](const std::string& cause) { return op_args::invalid(command, spec.key, cause); };
    if (invocation.bytes_payload)
      return refuse("command " + command + " expected a value for key " + spec.key +
                    " but the IPC call used a bytes payload");

    const bool optional = spec.type == ArgType::OptionalHandle || spec.type == ArgType::OptionalString;
    const auto found = invocation.args.find(spec.key);
    if (found == invocation.args.end() || (optional && found->is_null())) {
      if (!optional) return op_args::missing(command, spec.key);
      if (spec.type == ArgType::OptionalHandle)
        out.set(spec.key, std::optional<std::uint64_t>());
      else
        out.set(spec.key, std::optional<std::string>());
      continue;
    }
    const json& value = *found;
    if (auto mismatch = describe_mismatch(value, spec.type)) return refuse(*mismatch);
    switch (spec.type) {
      case ArgType::Handle: out.set(spec.key, value.get<std::uint64_t>()); break;
      case ArgType::OptionalHandle: out.set(spec.key, std::optional<std::uint64_t>(value.get<std::uint64_t>())); break;
      case ArgType::Int32: out.set(spec.key, static_cast<std::int32_t>(value.get<std::int64_t>())); break;
      case ArgType::Bool: out.set(spec.key, value.get<bool>()); break;
      case ArgType::String: out.set(spec.key, value.get<std::string>()); break;
      case ArgType::OptionalString: out.set(spec.key, std::optional<std::string>(value.get<std::string>())); break;
      case ArgType::AppHandle: break;
    }
  }
  return out;
}

}  // namespace velbrook::host
