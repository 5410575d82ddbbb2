#pragma once
// The single command handler of the host: matches the name, reads the
// arguments and runs the command, answering each request exactly once.
#include "main/command_table.hpp"

namespace velbrook::host {

// Returns false when the name is not a command of `table`; the framework then
// answers "Command <name> not found".
bool dispatch_command(framework::App& app, framework::Invocation& invocation, const CommandTable& table);
inline bool dispatch_command(framework::App& app, framework::Invocation& invocation) {
  return dispatch_command(app, invocation, command_table());
}

}  // namespace velbrook::host
