#pragma once
// A top-level window holding one web view with its bridge.
#include "framework/context.hpp"
#include "framework/permission.hpp"

#include <QWidget>

#include <string>

class QWebEngineView;
class QWebChannel;
class QWebEngineProfile;

namespace velbrook::framework {

class App;
class Bridge;

class WebWindow : public QWidget {
  Q_OBJECT
 public:
  WebWindow(App& app, const WindowConfig& config, QWebEngineProfile* profile);
  ~WebWindow() override;

  const std::string& label() const { return label_; }
  App& app() const { return app_; }
  const WindowConfig& config() const { return config_; }
  // Who calls from this window's page: its label and the page's address,
  // kept current as the page navigates.
  const Caller& caller() const { return caller_; }
  QWebEngineView* view() const { return view_; }
  Bridge& bridge() const { return *bridge_; }

  // Runs script in the page (fire and forget).
  void eval(const QString& script);
  // The frameless window's drop shadow. The window manager draws shadows
  // here; the flag is kept so that the window state can report it.
  bool set_shadow(bool enabled);
  bool shadow() const { return shadow_; }

  // Loads a page of the embedded assets, e.g. "index.html".
  void load_page(const std::string& page);
  // Whether the page set last has finished loading (successfully or not). A
  // script evaluated before that is lost with the document it ran in.
  bool page_loaded() const { return page_loaded_; }
  // Whether a close has been accepted: the window is on its way to destruction
  // and keeps its label only until then.
  bool closing() const { return closing_; }
  // Hides the window and destroys it from the event loop, without a close
  // request: the way a quit ends every window.
  void release();

 Q_SIGNALS:
  void page_load_finished();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  App& app_;
  WindowConfig config_;
  std::string label_;
  QWebEngineView* view_;
  QWebChannel* channel_;
  Bridge* bridge_;
  Caller caller_;
  bool shadow_ = false;
  bool page_loaded_ = false;
  bool closing_ = false;
};

// The named, disk-based web profile shared by every window; its storage lives
// under `storage_dir` and belongs to the velbrook://localhost origin. Its
// pages may write the system clipboard; a dropped link never navigates.
QWebEngineProfile* shared_web_profile(const std::string& storage_dir);
// Destroys that profile once no page uses it any more: the web engine then
// writes what its pages stored.
void release_shared_web_profile();

}  // namespace velbrook::framework
