/*
 * Checks and converts request arguments against a list of specs. read_command_args walks the specs
 * in order. For each one, describe_mismatch checks the JSON value's type and range. value_of then
 * stores the variant alternative that the matching CommandArgs getter reads, and none_of fills
 * absent optional values. read_operation_args wraps this for plug-in operations by answering any
 * refusal on the invocation's reply.
 */
#include "framework/command_args.hpp"

#include "framework/op_args.hpp"

namespace velbrook::framework {

using nlohmann::json;

namespace {

// Gives the type names used in error texts. AppHandle reads nothing, so it falls through to "a
// value".
const char* expected_name(ArgType type) {
  switch (type) {
    case ArgType::Handle:
    case ArgType::OptionalHandle: return "u64";
    case ArgType::UInt32: return "u32";
    case ArgType::Int32:
    case ArgType::OptionalInt32: return "i32";
    case ArgType::Float64: return "f64";
    case ArgType::Bool:
    case ArgType::OptionalBool: return "a boolean";
    case ArgType::String:
    case ArgType::OptionalString: return "a string";
    case ArgType::StringList: return "a sequence of strings";
    case ArgType::AppHandle: break;
  }
  return "a value";
}

// Each optional type gets an empty optional of the alternative its getter reads. read_command_args
// calls this only for optional types.
ArgValue none_of(ArgType type) {
  switch (type) {
    case ArgType::OptionalHandle: return std::optional<std::uint64_t>();
    case ArgType::OptionalInt32: return std::optional<std::int32_t>();
    case ArgType::OptionalBool: return std::optional<bool>();
    case ArgType::OptionalString: return std::optional<std::string>();
    default: return std::monostate();
  }
}

// `value` has passed describe_mismatch for `type`.
ArgValue value_of(const json& value, ArgType type) {
  // The narrowing casts keep the value because describe_mismatch has already checked the range.
  // For example, UInt32 admits at most 4294967295, and Int32 admits only what fits_int32 accepts.
  switch (type) {
    case ArgType::Handle: return value.get<std::uint64_t>();
    case ArgType::OptionalHandle: return std::optional<std::uint64_t>(value.get<std::uint64_t>());
    case ArgType::UInt32: return static_cast<std::uint32_t>(value.get<std::uint64_t>());
    case ArgType::Int32: return static_cast<std::int32_t>(value.get<std::int64_t>());
    case ArgType::OptionalInt32:
      return std::optional<std::int32_t>(static_cast<std::int32_t>(value.get<std::int64_t>()));
    case ArgType::Float64: return value.get<double>();
    case ArgType::Bool: return value.get<bool>();
    case ArgType::OptionalBool: return std::optional<bool>(value.get<bool>());
    case ArgType::String: return value.get<std::string>();
    case ArgType::OptionalString: return std::optional<std::string>(value.get<std::string>());
    case ArgType::StringList: return value.get<std::vector<std::string>>();
    case ArgType::AppHandle: break;
  }
  return std::monostate();
}

}  // namespace

bool is_optional(ArgType type) {
  return type == ArgType::OptionalHandle || type == ArgType::OptionalInt32 || type == ArgType::OptionalBool ||
         type == ArgType::OptionalString;
}

std::optional<std::string> describe_mismatch(const json& value, ArgType type) {
  const auto invalid_type = [&] { return op_args::wrong_type(value, expected_name(type)); };
  const auto invalid_value = [&] { return op_args::out_of_range(value, expected_name(type)); };
  switch (type) {
    case ArgType::AppHandle: return std::nullopt;
    case ArgType::Handle:
    case ArgType::OptionalHandle:
      // Any integer stored as unsigned passes, including 0.
      if (value.is_number_unsigned()) return std::nullopt;
      // The parser stores non-negative numbers as unsigned, but a value built
      // in the host from a signed integer stays signed: only a negative one fails.
      if (value.is_number_integer())
        return value.get<std::int64_t>() < 0 ? invalid_value() : std::optional<std::string>();
      return invalid_type();
    case ArgType::UInt32:
      if (!value.is_number_integer()) return invalid_type();
      // Only an integer stored as unsigned and no larger than 0xFFFFFFFF passes. For example,
      // 4294967296 and -1 are refused as out of range.
      return value.is_number_unsigned() && value.get<std::uint64_t>() <= 0xFFFFFFFFu ? std::nullopt
                                                                                     : std::optional(invalid_value());
    case ArgType::Int32:
    case ArgType::OptionalInt32:
      if (!value.is_number_integer()) return invalid_type();
      return op_args::fits_int32(value) ? std::nullopt : std::optional(invalid_value());
    // Any number passes, integers included.
    case ArgType::Float64: return value.is_number() ? std::nullopt : std::optional(invalid_type());
    case ArgType::Bool:
    case ArgType::OptionalBool: return value.is_boolean() ? std::nullopt : std::optional(invalid_type());
    case ArgType::String:
    case ArgType::OptionalString: return value.is_string() ? std::nullopt : std::optional(invalid_type());
    case ArgType::StringList:
      if (!value.is_array()) return invalid_type();
      // Every element must be a string. The error names the first element that is not, so ["a", 1]
      // is refused at 1.
      for (const auto& item : value)
        if (!item.is_string()) return op_args::wrong_type(item, "a string");
      return std::nullopt;
  }
  // Reached only for a value outside the enumeration.
  return invalid_type();
}

Result<CommandArgs> read_command_args(const std::string& command, const std::vector<ArgSpec>& specs,
                                      const Invocation& invocation) {
  CommandArgs out;
  for (const auto& spec : specs) {
    // AppHandle specs set no key at all, so CommandArgs holds nothing under their names.
    if (spec.type == ArgType::AppHandle) continue;
    const auto refuse = [&](const std::string& cause) { return op_args::invalid(command, spec.key, cause); };
    // A bytes payload has no JSON arguments, so any spec that reads a value refuses it. A command
    // whose specs are all AppHandle still accepts bytes.
    if (invocation.bytes_payload)
      return refuse("command " + command + " expected a value for key " + spec.key +
                    " but the IPC call used a bytes payload");

    const auto found = invocation.args.find(spec.key);
    // Missing and null are treated alike only for optional types. A null for a required type
    // reaches describe_mismatch and is refused as the wrong type, so {"id": null} against Handle
    // fails there.
    if (found == invocation.args.end() || (is_optional(spec.type) && found->is_null())) {
      if (!is_optional(spec.type)) return op_args::missing(command, spec.key);
      // The empty optional is still stored, so optional getters find their key.
      out.set(spec.key, none_of(spec.type));
      continue;
    }
    // Reading stops at the first failing spec, so one error is reported per request.
    if (auto mismatch = describe_mismatch(*found, spec.type)) return refuse(*mismatch);
    out.set(spec.key, value_of(*found, spec.type));
  }
  return out;
}

std::optional<CommandArgs> read_operation_args(Invocation& invocation, const std::string& operation,
                                               const std::vector<ArgSpec>& specs) {
  auto args = read_command_args(operation, specs, invocation);
  if (!args) {
    // The refusal is answered here, so callers only return when they get none.
    invocation.reply.error(args.error());
    return std::nullopt;
  }
  return std::move(args.value());
}

}  // namespace velbrook::framework
