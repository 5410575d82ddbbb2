#pragma once
// The host's named commands: each entry has its name, its arguments in
// reading order, where it runs, and its body.
#include "framework/app.hpp"
#include "framework/command_args.hpp"

#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace velbrook::host {

// The commands read their arguments with the framework's table, as the
// plug-in operations do.
using framework::ArgSpec;
using framework::ArgType;
using framework::CommandArgs;
using framework::read_command_args;

// A command's outcome: its JSON result (null for an action) or an error text.
// Objects keep their keys in the order they were built.
using CommandResult = Result<nlohmann::ordered_json>;

// Runs as a task on the asynchronous runtime.
using AsyncCommand = std::function<asio::awaitable<CommandResult>(framework::App&, const CommandArgs&)>;
// Runs at once on the event-loop thread: for commands that neither block nor
// wait, so that their answer needs no worker and no second pass of the loop.
using MainThreadCommand = std::function<CommandResult(framework::App&, const CommandArgs&)>;

struct CommandDef {
  std::string name;
  std::vector<ArgSpec> args;
  std::variant<AsyncCommand, MainThreadCommand> body;
  // The calls of an asynchronous command start one after another in the order
  // in which they arrived, each running until its first wait: a lock that the
  // body takes first is then granted in call order.
  bool in_call_order = false;
  // The pages ask it again and again, and a refusal is one of its ordinary
  // answers: of a run of equal refusals only the first is a warning in the
  // log, the rest are logged at debug level.
  bool polled = false;
};

class CommandTable {
 public:
  void add(CommandDef def) { commands_.push_back(std::move(def)); }
  // Exact, case-sensitive match of the whole name.
  const CommandDef* find(const std::string& name) const {
    for (const auto& c : commands_)
      if (c.name == name) return &c;
    return nullptr;
  }
  const std::vector<CommandDef>& all() const { return commands_; }

 private:
  std::vector<CommandDef> commands_;
};

// Every host command, the table made once on first use.
const CommandTable& command_table();

}  // namespace velbrook::host
