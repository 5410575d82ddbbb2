#include "framework/plugins/single_instance_plugin.hpp"

#include "framework/app.hpp"
#include "platform/folders.hpp"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>

namespace velbrook::framework {

using nlohmann::json;

namespace {

constexpr int kConnectTimeoutMs = 2000;
constexpr int kReplyTimeoutMs = 5000;
constexpr qsizetype kMaxMessageBytes = 1024 * 1024;
constexpr int kLockTimeoutMs = 10000;

// Only a process of the same user may hand over; the socket's file mode says
// the same, this makes sure of it.
bool peer_is_same_user(const QLocalSocket& socket) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  if (::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
  return peer.uid == ::getuid();
}

}  // namespace

std::string single_instance_socket_path(const std::string& identifier) {
  // One instance per user and application-data folder: a profile started
  // with another configuration folder is another instance.
  const auto data_dir = platform::app_data_dir(identifier);
  const QByteArray key = QByteArray::fromStdString(data_dir ? data_dir->string() : identifier);
  const QString digest =
      QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16));
  QString folder = QDir::tempPath();
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && QDir::isAbsolutePath(runtime))
    folder = QString::fromLocal8Bit(runtime);
  const QString name = QString::fromStdString(identifier) + "-" + QString::number(::getuid()) + "-" + digest + ".sock";
  return QDir(folder).filePath(name).toStdString();
}

QByteArray encode_second_start(const SecondStart& start) {
  const json message = {{"args", start.args}, {"cwd", start.cwd}};
  return QByteArray::fromStdString(message.dump(-1, ' ', false, json::error_handler_t::replace)) + '\n';
}

std::optional<SecondStart> decode_second_start(const QByteArray& line) {
  const json message = json::parse(line.constBegin(), line.constEnd(), nullptr, false);
  if (!message.is_object() || !message.contains("args") || !message["args"].is_array() || !message.contains("cwd") ||
      !message["cwd"].is_string())
    return std::nullopt;
  SecondStart start;
  for (const auto& arg : message["args"]) {
    if (!arg.is_string()) return std::nullopt;
    start.args.push_back(arg.get<std::string>());
  }
  start.cwd = message["cwd"].get<std::string>();
  return start;
}

SingleInstancePlugin::SingleInstancePlugin(Callback on_second_instance)
    : on_second_instance_(std::move(on_second_instance)) {}

void SingleInstancePlugin::start(App& app) {
  const std::string path = single_instance_socket_path(app.context().identifier);
  // The lock makes "find a running instance, else listen" one step, so two
  // starts at the same moment never both become the running instance.
  QLockFile lock(QString::fromStdString(path + ".lock"));
  const bool locked = lock.tryLock(kLockTimeoutMs);
  if (hand_over(path)) {
    lock.unlock();
    app.quit(0);  // this start ends here, before it makes any window
    return;
  }
  if (!locked) spdlog::warn("single-instance: the start-up lock was not free; listening all the same");
  listen(app, path);
}

void SingleInstancePlugin::stop(App&) {
  if (server_) server_->close();
}

bool SingleInstancePlugin::hand_over(const std::string& path) {
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kConnectTimeoutMs)) return false;
  SecondStart start;
  for (const QString& arg : QCoreApplication::arguments()) start.args.push_back(arg.toStdString());
  start.cwd = QDir::currentPath().toStdString();
  socket.write(encode_second_start(start));
  socket.waitForBytesWritten(kReplyTimeoutMs);
  // Wait for the running instance to take the message before this process ends.
  socket.waitForReadyRead(kReplyTimeoutMs);
  socket.disconnectFromServer();
  return true;
}

void SingleInstancePlugin::listen(App& app, const std::string& path) {
  const QString name = QString::fromStdString(path);
  server_ = new QLocalServer(QCoreApplication::instance());
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Nobody answered on the socket: a file left there is stale.
  QLocalServer::removeServer(name);
  if (!server_->listen(name)) {
    spdlog::warn("single-instance: cannot listen on {}: {}", path, server_->errorString().toStdString());
    return;
  }
  QObject::connect(server_.data(), &QLocalServer::newConnection, server_.data(), [this, &app] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) accept(app, socket);
  });
}

void SingleInstancePlugin::accept(App& app, QLocalSocket* socket) {
  QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
  if (!peer_is_same_user(*socket)) {
    spdlog::warn("single-instance: refused a hand-over from another user");
    socket->abort();
    return;
  }
  // A peer that never finishes its message is dropped.
  QTimer::singleShot(kReplyTimeoutMs, socket, [socket] { socket->abort(); });
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, &app, socket, buffer] {
    buffer->append(socket->readAll());
    const qsizetype end = buffer->indexOf('\n');
    if (end < 0) {
      if (buffer->size() > kMaxMessageBytes) socket->abort();
      return;
    }
    const auto start = decode_second_start(buffer->left(end));
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!start) {
      spdlog::warn("single-instance: dropped a malformed hand-over message");
      return;
    }
    if (on_second_instance_) on_second_instance_(app, start->args, start->cwd);
  });
}

}  // namespace velbrook::framework
