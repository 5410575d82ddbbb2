/*
 * Builds each top-level window around one web view on a shared profile and reports its life to the
 * App. shared_web_profile creates the one profile on the first call, and
 * release_shared_web_profile deletes it. Each WebWindow gets its own page, which carries the
 * bridge script and a web channel exposing its Bridge. The Qt event handlers forward focus, move,
 * resize and close events to app.window_event.
 */
#include "framework/web_window.hpp"

#include "framework/app.hpp"
#include "framework/asset_scheme.hpp"
#include "framework/bridge.hpp"
#include "framework/own_origin_page.hpp"
#include "platform/taskbar.hpp"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWheelEvent>

namespace velbrook::framework {

namespace {
// The one profile, created lazily; null before the first call and again after release.
QWebEngineProfile* shared_profile = nullptr;
}  // namespace

QWebEngineProfile* shared_web_profile(const std::string& storage_dir) {
  // Once made, the profile is returned as it is, and a later storage_dir is ignored.
  if (shared_profile) return shared_profile;
  shared_profile = new QWebEngineProfile(QStringLiteral("velbrook"), qApp);
  shared_profile->setPersistentStoragePath(QString::fromStdString(storage_dir));
  shared_profile->setCachePath(QString::fromStdString(storage_dir + "/cache"));
  shared_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
  install_asset_scheme(shared_profile);
  shared_profile->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
  shared_profile->settings()->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
  return shared_profile;
}

void release_shared_web_profile() {
  delete shared_profile;
  shared_profile = nullptr;
}

namespace {
// The bridge's client script, given to each of our pages (not to the whole
// profile); it starts only on the embedded pages.
QWebEngineScript bridge_script() {
  // The source is fetched once, for the first window, and reused.
  static const QString source = bridge_bootstrap_script();
  QWebEngineScript bootstrap;
  bootstrap.setName(QStringLiteral("velbrook-bridge"));
  bootstrap.setSourceCode(source);
  // Injected at document creation in the main world, so it runs before the page's own scripts and
  // shares their globals. Frames inside the page do not get it.
  bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
  bootstrap.setWorldId(QWebEngineScript::MainWorld);
  bootstrap.setRunsOnSubFrames(false);
  return bootstrap;
}
}  // namespace

WebWindow::WebWindow(App& app, const WindowConfig& config, QWebEngineProfile* profile)
    : QWidget(nullptr), app_(app), config_(config), label_(config.label), caller_{config.label, {}} {
  // Closing deletes the widget, so the Destroyed event comes from the destructor.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QString::fromStdString(config.title));
  Qt::WindowFlags flags = Qt::Window;
  if (!config.decorations) flags |= Qt::FramelessWindowHint;
  if (config.always_on_top) flags |= Qt::WindowStaysOnTopHint;
  // skip_taskbar makes this a tool window; showEvent also gives the platform its skip-taskbar
  // hint.
  if (config.skip_taskbar) flags |= Qt::Tool;
  if (!config.maximizable) flags &= ~Qt::WindowMaximizeButtonHint;
  setWindowFlags(flags);
  if (config.transparent) setAttribute(Qt::WA_TranslucentBackground);
  resize(config.width, config.height);
  setMinimumSize(config.min_width, config.min_height);
  if (!config.resizable) setFixedSize(config.width, config.height);
  shadow_ = config.shadow;

  auto* page = new OwnOriginPage(profile, this);
  page->scripts().insert(bridge_script());
  // caller_ starts with an empty address and follows every URL change, so a bridge call reports
  // the page it came from.
  connect(page, &QWebEnginePage::urlChanged, this,
          [this](const QUrl& url) { caller_.url = url.toString().toStdString(); });
  if (config.transparent) page->setBackgroundColor(Qt::transparent);
  view_ = new QWebEngineView(this);
  view_->setPage(page);
  view_->setContextMenuPolicy(Qt::NoContextMenu);
  // The filter sits on the view, so eventFilter sees the view's wheel and key events. With zoom
  // hotkeys on, it is not installed.
  if (!config.zoom_hotkeys_enabled) view_->installEventFilter(this);

  // Reset at each load start so that page_loaded answers for the newest load. loadFinished sets it
  // whether the load worked or not.
  connect(view_, &QWebEngineView::loadStarted, this, [this] { page_loaded_ = false; });
  connect(view_, &QWebEngineView::loadFinished, this, [this] {
    page_loaded_ = true;
    Q_EMIT page_load_finished();
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  // The page reaches the bridge through its web channel under the name "bridge".
  bridge_ = new Bridge(app, *this);
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("bridge"), bridge_);
  page->setWebChannel(channel_);
}

// The label is free again before the handlers hear of the destruction, so
// that a handler may build the window's successor at once.
WebWindow::~WebWindow() {
  app_.window_destroyed(label_, this);
  app_.window_event(*this, WindowEvent{WindowEventKind::Destroyed});
}

void WebWindow::load_page(const std::string& page) {
  view_->setUrl(QUrl(QString::fromStdString(std::string(kAssetOrigin) + "/" + page)));
}

void WebWindow::eval(const QString& script) { view_->page()->runJavaScript(script); }

// The flag is only stored; nothing is drawn, and the result is always true.
bool WebWindow::set_shadow(bool enabled) {
  shadow_ = enabled;
  return true;
}

void WebWindow::closeEvent(QCloseEvent* event) {
  app_.window_event(*this, WindowEvent{WindowEventKind::CloseRequested});
  // Set after the handlers hear CloseRequested, so they still see the window as open. Accepting
  // lets WA_DeleteOnClose destroy it.
  closing_ = true;
  event->accept();  // the close goes on; the window is then destroyed
}

// No closeEvent runs here, so handlers get no CloseRequested, only Destroyed once deleteLater
// takes effect.
void WebWindow::release() {
  closing_ = true;
  hide();
  deleteLater();
}

void WebWindow::changeEvent(QEvent* event) {
  // A window that may not maximize is taken back out of the maximized state whenever it enters it.
  if (event->type() == QEvent::WindowStateChange && !config_.maximizable && (windowState() & Qt::WindowMaximized))
    setWindowState(windowState() & ~Qt::WindowMaximized);
  if (event->type() == QEvent::ActivationChange)
    app_.window_event(*this, WindowEvent{isActiveWindow() ? WindowEventKind::Focused : WindowEventKind::Unfocused});
  QWidget::changeEvent(event);
}

void WebWindow::moveEvent(QMoveEvent* event) {
  app_.window_event(*this, WindowEvent{WindowEventKind::Moved});
  QWidget::moveEvent(event);
}

void WebWindow::resizeEvent(QResizeEvent* event) {
  app_.window_event(*this, WindowEvent{WindowEventKind::Resized});
  QWidget::resizeEvent(event);
}

// Sent before the native window is mapped.
void WebWindow::showEvent(QShowEvent* event) {
  if (config_.skip_taskbar && windowHandle()) platform::hint_skip_taskbar(*windowHandle());
  QWidget::showEvent(event);
}

bool WebWindow::eventFilter(QObject* watched, QEvent* event) {
  // Zoom shortcuts off: Ctrl+wheel and Ctrl+plus/minus/0 never reach the view.
  if (event->type() == QEvent::Wheel && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ControlModifier))
    return true;
  // ShortcutOverride is caught too, so the view never claims the key as a shortcut; Key_Equal
  // catches Ctrl+= as well.
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & Qt::ControlModifier) && (key->key() == Qt::Key_Plus || key->key() == Qt::Key_Minus ||
                                                     key->key() == Qt::Key_Equal || key->key() == Qt::Key_0))
      return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace velbrook::framework
