// A bare QWebChannel echo: one web view whose page sees the same
// window.__velbrook_ipc interface as the host's pages, backed by an object
// that answers every request(id, name, argsJson) at once with
// reply(id, true, "null"). The IPC benchmark measures it beside the host.
#include <QApplication>
#include <QFile>
#include <QJsonValue>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

class Echo : public QObject {
  Q_OBJECT
 public:
  Q_INVOKABLE void request(const QJsonValue& id, const QJsonValue&, const QJsonValue&) {
    Q_EMIT reply(id.toVariant(), true, QStringLiteral("null"));
  }

 Q_SIGNALS:
  void reply(const QVariant& id, bool ok, const QString& payload_json);
};

QString bootstrap_script() {
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString script;
  if (client.open(QIODevice::ReadOnly)) script = QString::fromUtf8(client.readAll());
  script += QStringLiteral(R"JS(
;(function () {
  var listeners = [];
  var echo = null;
  var ready = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      echo = channel.objects.echo;
      echo.reply.connect(function (id, ok, payload) {
        listeners.forEach(function (l) { l(id, ok, payload); });
      });
      resolve();
    });
  });
  window.__velbrook_ipc = {
    ready: ready,
    request: function (id, name, argsJson) { echo.request(id, name, argsJson); },
    onReply: function (l) { listeners.push(l); },
    onEvent: function () {}
  };
})();
)JS");
  return script;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWebEngineScript bootstrap;
  bootstrap.setName(QStringLiteral("echo-bridge"));
  bootstrap.setSourceCode(bootstrap_script());
  bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bootstrap.setWorldId(QWebEngineScript::MainWorld);
  QWebEngineProfile::defaultProfile()->scripts()->insert(bootstrap);

  QWebEngineView view;
  Echo echo;
  QWebChannel channel;
  channel.registerObject(QStringLiteral("echo"), &echo);
  view.page()->setWebChannel(&channel);
  view.resize(350, 800);
  view.setUrl(QUrl(QStringLiteral("data:text/html,<!doctype html><html><body>echo</body></html>")));
  view.show();
  return app.exec();
}

#include "qwebchannel_echo.moc"
