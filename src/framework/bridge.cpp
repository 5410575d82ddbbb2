#include "bridge.hpp"

#include "app.hpp"
#include "web_window.hpp"

#include <QFile>
#include <QPointer>

#include <spdlog/spdlog.h>

namespace velbrook::framework {

using nlohmann::json;

Bridge::Bridge(App& app, WebWindow& window) : QObject(&window), app_(app), window_(window) {}

void Bridge::request(const QJsonValue& id, const QJsonValue& name, const QJsonValue& args_json) {
  if (!id.isDouble() && !id.isString()) {
    spdlog::warn("bridge: dropped a request without a usable id from window {}", window_.label());
    return;
  }
  QPointer<Bridge> self(this);
  App* app = &app_;
  Invocation inv;
  inv.caller = Caller{window_.label(), window_.page_url()};
  inv.reply = Reply([self, app, id](bool ok, const json& payload) {
    QString text = QString::fromStdString(payload.dump(-1, ' ', false, json::error_handler_t::replace));
    app->post_to_main([self, id, ok, text] {
      if (self) Q_EMIT self->reply(id.toVariant(), ok, text);
    });
  });

  if (!name.isString()) {
    inv.reply.error("invalid request: the command name must be a string");
    return;
  }
  inv.name = name.toString().toStdString();

  if (args_json.isUndefined() || args_json.isNull()) {
    inv.args = json::object();
  } else if (!args_json.isString()) {
    inv.reply.error("invalid request: the arguments must be JSON text");
    return;
  } else {
    const QString text = args_json.toString();
    if (text.size() > kMaxRequestBytes) {
      inv.reply.error("invalid request: the arguments are too large");
      return;
    }
    const std::string utf8 = text.toStdString();
    json parsed = json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
      inv.reply.error("invalid request: the arguments are not valid JSON");
      return;
    }
    if (parsed.is_object() && parsed.size() == 1 && parsed.contains("__bytes") && parsed["__bytes"].is_string()) {
      // Raw bytes from the page travel as {"__bytes": "<base64>"}.
      inv.bytes_payload = true;
      inv.bytes = QByteArray::fromBase64(QByteArray::fromStdString(parsed["__bytes"].get<std::string>())).toStdString();
      inv.args = json::object();
    } else if (parsed.is_object()) {
      inv.args = std::move(parsed);
    } else {
      inv.reply.error("invalid request: the arguments must be a JSON object");
      return;
    }
  }
  app_.handle(std::move(inv));
}

QString bridge_bootstrap_script() {
  QFile client(":/qtwebchannel/qwebchannel.js");
  QString script;
  if (client.open(QIODevice::ReadOnly)) script = QString::fromUtf8(client.readAll());
  script += QStringLiteral(R"JS(
;(function () {
  if (window.__velbrook_ipc) return;
  var replyListeners = [];
  var eventListeners = [];
  var bridge = null;
  var queued = [];
  var ready = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      bridge = channel.objects.bridge;
      bridge.reply.connect(function (id, ok, payload) {
        replyListeners.forEach(function (l) { l(id, ok, payload); });
      });
      bridge.event.connect(function (name, payload) {
        eventListeners.forEach(function (l) { l(name, payload); });
      });
      queued.forEach(function (q) { bridge.request(q[0], q[1], q[2]); });
      queued = [];
      resolve();
    });
  });
  window.__velbrook_ipc = {
    ready: ready,
    request: function (id, name, argsJson) {
      if (bridge) bridge.request(id, name, argsJson); else queued.push([id, name, argsJson]);
    },
    onReply: function (l) { replyListeners.push(l); },
    onEvent: function (l) { eventListeners.push(l); }
  };
})();
)JS");
  return script;
}

}  // namespace velbrook::framework
