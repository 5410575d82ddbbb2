/*
 * Carries a page's requests into the application and its answers back. request checks the id and
 * name and builds an Invocation. The Invocation's reply callback always delivers the answer on the
 * event-loop thread. request then reads the arguments and hands the invocation to App::handle.
 * bridge_bootstrap_script supplies the page side: it queues requests until the channel connects
 * and passes replies and events on to listeners.
 */
#include "framework/bridge.hpp"

#include "framework/app.hpp"
#include "framework/base64.hpp"
#include "framework/web_window.hpp"

#include <QFile>
#include <QPointer>

#include <spdlog/spdlog.h>

namespace velbrook::framework {

using nlohmann::json;

// The window becomes the bridge's Qt parent, so the bridge is deleted with it. The App it refers
// to must outlive it.
Bridge::Bridge(App& app, WebWindow& window) : QObject(&window), app_(app), window_(window) {}

Result<void> read_request_arguments(const QJsonValue& args_json, Invocation& inv) {
  // The arguments default to an empty object, so undefined or null arguments read as {}.
  inv.args = json::object();
  if (args_json.isUndefined() || args_json.isNull()) return {};
  if (!args_json.isString()) return fail("invalid request: the arguments must be JSON text");
  const QString text = args_json.toString();
  // A UTF-8 form is never shorter than the UTF-16 text, so the count of
  // UTF-16 units refuses most oversized texts before they are converted.
  if (text.size() > Bridge::kMaxRequestBytes) return fail("invalid request: the arguments are too large");
  const QByteArray utf8 = text.toUtf8();
  if (utf8.size() > Bridge::kMaxRequestBytes) return fail("invalid request: the arguments are too large");
  // Parses without exceptions; malformed text comes back as a discarded value, which is checked
  // next.
  json parsed = json::parse(utf8.cbegin(), utf8.cend(), nullptr, /*allow_exceptions=*/false);
  if (parsed.is_discarded()) return fail("invalid request: the arguments are not valid JSON");
  if (!parsed.is_object()) return fail("invalid request: the arguments must be a JSON object");
  // Only an object whose single key is a string "__bytes" counts as raw bytes. In that case args
  // stays {}. An object such as {"__bytes": "QQ==", "x": 1} stays ordinary arguments.
  if (parsed.size() == 1 && parsed.contains("__bytes") && parsed["__bytes"].is_string()) {
    // Raw bytes from the page travel as {"__bytes": "<base64>"}.
    auto bytes = decode_base64(parsed["__bytes"].get_ref<const std::string&>());
    if (!bytes) return fail("invalid request: the raw bytes are not valid Base64");
    inv.bytes_payload = true;
    inv.bytes = std::move(*bytes);
    return {};
  }
  inv.args = std::move(parsed);
  return {};
}

void Bridge::request(const QJsonValue& id, const QJsonValue& name, const QJsonValue& args_json) {
  // Without a number or string id, no answer could be matched on the page, so the request is only
  // logged.
  if (!id.isDouble() && !id.isString()) {
    spdlog::warn("bridge: dropped a request without a usable id from window {}", window_.label());
    return;
  }
  Invocation inv;
  inv.caller = window_.caller();
  // An answer given on the event-loop thread goes out at once; one from a
  // worker is posted there.
  inv.reply = Reply([self = QPointer<Bridge>(this), app = &app_, id = id.toVariant()](bool ok, std::string text) {
    if (App::on_main_thread()) {
      if (self) self->send_reply(id, ok, text);
      return;
    }
    // The text is moved into the posted task. self is checked again inside it, because the bridge
    // may be destroyed before the task runs.
    app->post_to_main([self, id, ok, text = std::move(text)] {
      if (self) self->send_reply(id, ok, text);
    });
  });

  // From here on, refusals go through inv.reply, so the page receives an error answer under its
  // own id.
  if (!name.isString()) {
    inv.reply.error("invalid request: the command name must be a string");
    return;
  }
  inv.name = name.toString().toStdString();
  if (auto read = read_request_arguments(args_json, inv); !read) {
    inv.reply.error(read.error());
    return;
  }
  app_.handle(std::move(inv));
}

QString bridge_bootstrap_script() {
  // If Qt's resource cannot be read, the error is logged and the bootstrap below is still
  // appended.
  QFile client(":/qtwebchannel/qwebchannel.js");
  QString script;
  if (client.open(QIODevice::ReadOnly))
    script = QString::fromUtf8(client.readAll());
  else
    spdlog::error("The web channel client {} could not be read ({}): the pages have no bridge to the host",
                  client.fileName().toStdString(), client.errorString().toStdString());
  script += QStringLiteral(R"JS(
;(function () {
  // Only the embedded pages get the bridge.
  if (location.protocol !== 'velbrook:' || location.host !== 'localhost') return;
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
  // The opener's click handler: a link to an outside address that the user
  // clicks opens with the system, never in our window.
  var opened = 0;
  document.addEventListener('click', function (e) {
    if (!e.isTrusted || e.defaultPrevented || e.button !== 0 || !e.target || !e.target.closest) return;
    var link = e.target.closest('a[href]');
    if (!link) return;
    var url = new URL(link.href, location.href);
    if (!/^(https?|mailto|tel):$/.test(url.protocol)) return;
    e.preventDefault();
    window.__velbrook_ipc.request('__velbrook_opener_' + (++opened), 'plugin:opener|open_url', JSON.stringify({ url: url.href }));
  });
})();
)JS");
  return script;
}

}  // namespace velbrook::framework
