// Writes the host's command table as JSON, for the check of the pages'
// command functions against it: each command's name and the arguments a page
// sends, key and type, in reading order (the application handle, which the
// host supplies itself, is left out); the codes a refusal carries, which
// the pages decide by; and the plug-in operations the services define, each
// with whether the built-in capability lets the pages call it.
//   command_table_json <output.json>
//   {"commands": [{"name", "args": [{"key", "type"}]}], "refusals": ["failed", ...],
//    "plugin_operations": [{"name": "plugin:app|version", "granted": true}, ...]}
#include "command_table.hpp"
#include "setup/services.hpp"

#include "core/refusal.hpp"
#include "framework/context.hpp"

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>
#include <set>
#include <string>

namespace {

using velbrook::host::ArgType;

// No default: a new ArgType is a compile warning here until it has a name.
const char* type_name(ArgType type) {
  switch (type) {
    case ArgType::AppHandle: return "app handle";
    case ArgType::Handle: return "handle";
    case ArgType::OptionalHandle: return "optional handle";
    case ArgType::UInt32: return "uint32";
    case ArgType::Int32: return "int32";
    case ArgType::OptionalInt32: return "optional int32";
    case ArgType::Float64: return "f64";
    case ArgType::Bool: return "bool";
    case ArgType::OptionalBool: return "optional bool";
    case ArgType::String: return "string";
    case ArgType::OptionalString: return "optional string";
    case ArgType::StringList: return "string list";
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " <output.json>\n";
    return 2;
  }
  nlohmann::ordered_json commands = nlohmann::ordered_json::array();
  for (const auto& command : velbrook::host::command_table().all()) {
    nlohmann::ordered_json args = nlohmann::ordered_json::array();
    for (const auto& arg : command.args)
      if (arg.type != ArgType::AppHandle) args.push_back({{"key", arg.key}, {"type", type_name(arg.type)}});
    commands.push_back({{"name", command.name}, {"args", std::move(args)}});
  }
  nlohmann::ordered_json refusals = nlohmann::ordered_json::array();
  for (const std::string_view code : velbrook::kRefusalCodes) refusals.push_back(code);
  // Each operation a service defines, and whether the capability grants it.
  const auto sets = velbrook::host::built_in_permission_sets();
  const auto granted = velbrook::framework::build_app_context(sets).capability.operations;
  std::set<std::string> defined;
  for (const auto& [identifier, names] : sets)
    for (const std::string& name : names)
      if (name.starts_with("plugin:")) defined.insert(name);
  nlohmann::ordered_json operations = nlohmann::ordered_json::array();
  for (const std::string& operation : defined)
    operations.push_back({{"name", operation}, {"granted", granted.count(operation) > 0}});
  const nlohmann::ordered_json table{{"commands", std::move(commands)},
                                     {"refusals", std::move(refusals)},
                                     {"plugin_operations", std::move(operations)}};
  std::ofstream out(argv[1]);
  out << table.dump(2) << '\n';
  if (!out) {
    std::cerr << "cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
