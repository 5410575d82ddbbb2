#pragma once
// The message bridge of one web view, published to its page over QWebChannel
// as the object "bridge". A page sends request(id, name, argsJson); the host
// answers reply(id, ok, payloadJson) exactly once and pushes host events as
// event(name, payloadJson).
#include "framework/invocation.hpp"

#include "core/result.hpp"

#include <QJsonValue>
#include <QObject>
#include <QString>

#include <string>

namespace velbrook::framework {

class App;
class WebWindow;

class Bridge : public QObject {
  Q_OBJECT
 public:
  Bridge(App& app, WebWindow& window);

  // The largest argument text a page may send, in bytes of its UTF-8 form.
  static constexpr qsizetype kMaxRequestBytes = 64 * 1024 * 1024;

  Q_INVOKABLE void request(const QJsonValue& id, const QJsonValue& name, const QJsonValue& args_json);

  void send_event(const QString& name, const QString& payload_json) { Q_EMIT event(name, payload_json); }
  // Sends one answer; on the event-loop thread only.
  void send_reply(const QVariant& id, bool ok, const std::string& payload_json) {
    Q_EMIT reply(id, ok, QString::fromStdString(payload_json));
  }

 Q_SIGNALS:
  void reply(const QVariant& id, bool ok, const QString& payload_json);
  void event(const QString& name, const QString& payload_json);

 private:
  App& app_;
  WebWindow& window_;
};

// Reads a request's arguments into `inv`: none, a JSON object's text, or raw
// bytes as {"__bytes": "<Base64>"}; the error text when they cannot be used.
Result<void> read_request_arguments(const QJsonValue& args_json, Invocation& inv);

// The script every page gets before its own: QWebChannel's client and the
// small bootstrap that exposes window.__velbrook_ipc.
QString bridge_bootstrap_script();

}  // namespace velbrook::framework
