#pragma once
// The single-instance service: one running program per user profile. At its
// start it looks for a running instance on a per-user local socket; when it
// finds one, it hands over its command-line arguments and working folder and
// ends the process with exit code 0 before any window exists. Otherwise it
// listens, and runs the hand-over callback on the event-loop thread for each
// later start.
#include "framework/plugin.hpp"

#include <QByteArray>
#include <QLocalServer>
#include <QPointer>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLocalSocket;

namespace velbrook::framework {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

// The socket's path for this user and application-data folder: in
// $XDG_RUNTIME_DIR when set, otherwise in the temporary folder.
std::string single_instance_socket_path(const std::string& identifier);

// The hand-over message (one line of JSON) and its reader; nullopt when the
// line is not a well-formed message.
QByteArray encode_second_start(const SecondStart& start);
std::optional<SecondStart> decode_second_start(const QByteArray& line);

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(App&, const std::vector<std::string>& args, const std::string& cwd)>;

  explicit SingleInstancePlugin(Callback on_second_instance);
  std::string_view name() const override { return "single-instance"; }
  void start(App& app) override;
  void stop(App& app) override;

 private:
  bool hand_over(const std::string& path);
  void listen(App& app, const std::string& path);
  void accept(App& app, QLocalSocket* socket);

  Callback on_second_instance_;
  QPointer<QLocalServer> server_;  // owned by the Qt application
};

}  // namespace velbrook::framework
