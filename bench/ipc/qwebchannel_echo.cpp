// A bare QWebChannel echo: one web view whose page sees the same
// window.__velbrook_ipc interface as the host's pages, backed by an object
// that answers every request(id, name, argsJson) at once with
// reply(id, true, "null"). The IPC benchmark measures it beside the host.
//
// For the docking benchmark it can also do what the host does besides
// answering, so that the host's figure is set beside the same work:
// - news: the request "bench:news_load" with {"event", "news": [{"at",
//   "payload"}]} loads a list of host events, and "bench:news_start" sends
//   each one to the page at its time (ms after the start), from the event
//   loop as the host does, through the page's onEvent listeners;
// - following: after "bench:follow" with {"on": true},
//   "set_current_window_position" moves the window to (x, y) and gives it
//   the height asked for (0 keeps it), as the host places its main window.
// With --host-window the view sits in a frameless window of its own, as the
// host's main window holds its view: a move then moves that window, not the
// view inside it.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <utility>
#include <vector>

namespace {

class Echo : public QObject {
  Q_OBJECT
 public:
  explicit Echo(QWidget& window) : window_(window) {
    news_timer_.setSingleShot(true);
    news_timer_.setTimerType(Qt::PreciseTimer);
    connect(&news_timer_, &QTimer::timeout, this, &Echo::send_due_news);
  }

  Q_INVOKABLE void request(const QJsonValue& id, const QJsonValue& name, const QJsonValue& args_json) {
    const QString command = name.toString();
    if (command == QStringLiteral("bench:news_load"))
      load_news(args_json.toString());
    else if (command == QStringLiteral("bench:news_start"))
      start_news();
    else if (command == QStringLiteral("bench:follow"))
      following_ = QJsonDocument::fromJson(args_json.toString().toUtf8()).object().value(QStringLiteral("on")).toBool();
    else if (following_ && command == QStringLiteral("set_current_window_position"))
      follow(args_json.toString());
    Q_EMIT reply(id.toVariant(), true, QStringLiteral("null"));
  }

 Q_SIGNALS:
  void reply(const QVariant& id, bool ok, const QString& payload_json);
  void event(const QString& name, const QString& payload_json);

 private:
  struct News {
    qint64 at_ms = 0;
    QString payload;
  };

  void load_news(const QString& json) {
    const QJsonObject list = QJsonDocument::fromJson(json.toUtf8()).object();
    news_event_ = list.value(QStringLiteral("event")).toString();
    news_.clear();
    for (const QJsonValue& entry : list.value(QStringLiteral("news")).toArray())
      news_.push_back(
          {static_cast<qint64>(entry[QStringLiteral("at")].toDouble()), entry[QStringLiteral("payload")].toString()});
  }

  void start_news() {
    next_news_ = 0;
    clock_.start();
    send_due_news();
  }

  void send_due_news() {
    const qint64 now = clock_.elapsed();
    for (; next_news_ < news_.size() && news_[next_news_].at_ms <= now; ++next_news_)
      Q_EMIT event(news_event_, news_[next_news_].payload);
    if (next_news_ < news_.size()) news_timer_.start(static_cast<int>(news_[next_news_].at_ms - now));
  }

  void follow(const QString& json) {
    const QJsonObject args = QJsonDocument::fromJson(json.toUtf8()).object();
    window_.move(args.value(QStringLiteral("x")).toInt(), args.value(QStringLiteral("y")).toInt());
    const int height = args.value(QStringLiteral("height")).toInt();
    if (height > 0 && height != window_.height()) window_.resize(window_.width(), height);
  }

  QWidget& window_;
  bool following_ = false;
  QString news_event_;
  std::vector<News> news_;
  std::size_t next_news_ = 0;
  QElapsedTimer clock_;
  QTimer news_timer_;
};

QString bootstrap_script() {
  QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString script;
  if (client.open(QIODevice::ReadOnly)) script = QString::fromUtf8(client.readAll());
  script += QStringLiteral(R"JS(
;(function () {
  var listeners = [];
  var eventListeners = [];
  var echo = null;
  var ready = new Promise(function (resolve) {
    new QWebChannel(qt.webChannelTransport, function (channel) {
      echo = channel.objects.echo;
      echo.reply.connect(function (id, ok, payload) {
        listeners.forEach(function (l) { l(id, ok, payload); });
      });
      echo.event.connect(function (name, payload) {
        eventListeners.forEach(function (l) { l(name, payload); });
      });
      resolve();
    });
  });
  window.__velbrook_ipc = {
    ready: ready,
    request: function (id, name, argsJson) { echo.request(id, name, argsJson); },
    onReply: function (l) { listeners.push(l); },
    onEvent: function (l) { eventListeners.push(l); }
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

  QWidget host_window(nullptr, Qt::Window | Qt::FramelessWindowHint);
  const bool in_host_window = app.arguments().contains(QStringLiteral("--host-window"));
  QWebEngineView view(in_host_window ? &host_window : nullptr);
  if (in_host_window) {
    auto* layout = new QVBoxLayout(&host_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(&view);
  }
  QWidget& window = in_host_window ? host_window : static_cast<QWidget&>(view);
  Echo echo(window);
  QWebChannel channel;
  channel.registerObject(QStringLiteral("echo"), &echo);
  view.page()->setWebChannel(&channel);
  window.resize(350, 800);
  view.setUrl(QUrl(QStringLiteral("data:text/html,<!doctype html><html><body>echo</body></html>")));
  window.show();
  return app.exec();
}

#include "qwebchannel_echo.moc"
