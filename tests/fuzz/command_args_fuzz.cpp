// The argument reader over every command's table. Input that parses as a
// JSON object is read as the arguments of each command; anything else is a
// raw-bytes payload. The reader never accepts a value outside its type's
// range (the bounds of each ArgType, restated here on their own), stops
// at the first argument that fails, and names it in the refusal.
#include "fuzz_check.hpp"

#include "command_table.hpp"

#include <algorithm>
#include <limits>

namespace {

using namespace velbrook;
using namespace velbrook::host;
using nlohmann::json;

// Whether the reader may accept `value` for `type`: integers only (a decimal
// point or an exponent makes a float), within the type's range.
bool acceptable(const json& value, ArgType type) {
  switch (type) {
    case ArgType::AppHandle: return true;
    case ArgType::Handle:
    case ArgType::OptionalHandle:
      return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
    case ArgType::UInt32: return value.is_number_unsigned() && value.get<std::uint64_t>() <= 4294967295u;
    case ArgType::Int32:
    case ArgType::OptionalInt32:
      if (value.is_number_unsigned()) return value.get<std::uint64_t>() <= 2147483647u;
      return value.is_number_integer() && value.get<std::int64_t>() >= -2147483648ll &&
             value.get<std::int64_t>() <= 2147483647ll;
    case ArgType::Float64: return value.is_number();
    case ArgType::Bool:
    case ArgType::OptionalBool: return value.is_boolean();
    case ArgType::String:
    case ArgType::OptionalString: return value.is_string();
    case ArgType::StringList:
      return value.is_array() && std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_string(); });
  }
  return false;
}

bool may_be_absent(ArgType type) {
  return type == ArgType::OptionalHandle || type == ArgType::OptionalInt32 || type == ArgType::OptionalBool ||
         type == ArgType::OptionalString;
}

// The first argument that the reader must refuse, or null.
const ArgSpec* first_refused(const CommandDef& def, const framework::Invocation& inv) {
  for (const auto& spec : def.args) {
    if (spec.type == ArgType::AppHandle) continue;
    if (inv.bytes_payload) return &spec;
    const auto found = inv.args.find(spec.key);
    if (found == inv.args.end() || found->is_null()) {
      if (may_be_absent(spec.type)) continue;
      return &spec;
    }
    if (!acceptable(*found, spec.type)) return &spec;
  }
  return nullptr;
}

void check_read_value(const CommandArgs& read, const ArgSpec& spec, const json& args) {
  const auto found = args.find(spec.key);
  const bool absent = found == args.end() || found->is_null();
  switch (spec.type) {
    case ArgType::AppHandle: break;
    case ArgType::Handle: FUZZ_CHECK(read.handle(spec.key) == found->get<std::uint64_t>()); break;
    case ArgType::OptionalHandle:
      FUZZ_CHECK(absent ? !read.optional_handle(spec.key)
                        : read.optional_handle(spec.key) == found->get<std::uint64_t>());
      break;
    case ArgType::UInt32: FUZZ_CHECK(read.uint32(spec.key) == found->get<std::uint64_t>()); break;
    case ArgType::Int32: FUZZ_CHECK(read.int32(spec.key) == found->get<std::int64_t>()); break;
    case ArgType::OptionalInt32:
      FUZZ_CHECK(absent ? !read.optional_int32(spec.key) : read.optional_int32(spec.key) == found->get<std::int64_t>());
      break;
    case ArgType::Float64: FUZZ_CHECK(read.float64(spec.key) == found->get<double>()); break;
    case ArgType::Bool: FUZZ_CHECK(read.boolean(spec.key) == found->get<bool>()); break;
    case ArgType::OptionalBool:
      FUZZ_CHECK(absent ? !read.optional_boolean(spec.key) : read.optional_boolean(spec.key) == found->get<bool>());
      break;
    case ArgType::String: FUZZ_CHECK(read.string(spec.key) == found->get<std::string>()); break;
    case ArgType::OptionalString:
      FUZZ_CHECK(absent ? !read.optional_string(spec.key)
                        : read.optional_string(spec.key) == found->get<std::string>());
      break;
    case ArgType::StringList: FUZZ_CHECK(read.string_list(spec.key) == found->get<std::vector<std::string>>()); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  framework::Invocation inv;
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!parsed.is_discarded() && parsed.is_object()) {
    inv.args = std::move(parsed);
  } else {
    inv.args = json::object();
    inv.bytes_payload = true;
    inv.bytes = std::string(text);
  }

  for (const CommandDef& def : command_table().all()) {
    const auto read = read_command_args(def.name, def.args, inv);
    const ArgSpec* refused = first_refused(def, inv);
    FUZZ_CHECK(read.ok() == (refused == nullptr));
    if (!read) {
      const std::string start = "invalid args `" + refused->key + "` for command `" + def.name + "`: ";
      FUZZ_CHECK(read.error().rfind(start, 0) == 0);
      continue;
    }
    for (const auto& spec : def.args) check_read_value(read.value(), spec, inv.args);
  }
  return 0;
}
