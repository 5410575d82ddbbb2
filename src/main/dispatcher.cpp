#include "dispatcher.hpp"

#include <exception>

namespace velbrook::host {

namespace {

void send(const framework::Reply& reply, const CommandResult& result) {
  if (result.ok())
    reply.ok(result.value());
  else
    reply.error(result.error());
}

asio::awaitable<void> run_task(framework::App& app, const CommandDef& def, framework::Invocation invocation) {
  CommandResult result = fail("Command " + def.name + " failed");
  try {
    auto args = read_command_args(def.name, def.args, invocation);
    if (!args) {
      result = fail(args.error());
    } else {
      result = co_await std::get<AsyncCommand>(def.body)(app, args.value());
    }
  } catch (const std::exception& e) {
    result = fail(def.name + " failed: " + e.what());
  }
  send(invocation.reply, result);
}

}  // namespace

bool dispatch_command(framework::App& app, framework::Invocation& invocation, const CommandTable& table) {
  const CommandDef* def = table.find(invocation.name);
  if (!def) return false;

  if (const auto* on_main = std::get_if<MainThreadCommand>(&def->body)) {
    auto args = read_command_args(def->name, def->args, invocation);
    send(invocation.reply, args ? (*on_main)(app, args.value()) : CommandResult(fail(args.error())));
    return true;
  }
  app.runtime().spawn(run_task(app, *def, std::move(invocation)));
  return true;
}

}  // namespace velbrook::host
