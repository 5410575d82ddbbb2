#pragma once
// The system tray icon with its menu, on Qt's QSystemTrayIcon. Its clicks and
// menu choices go to the tray handlers registered on the application builder.
#include "framework/app_builder.hpp"
#include "core/result.hpp"

#include <QObject>

#include <memory>
#include <string>
#include <vector>

class QMenu;
class QSystemTrayIcon;

namespace velbrook::framework {

struct TrayMenuEntry {
  std::string id;  // empty for a separator
  std::string label;
  static TrayMenuEntry item(std::string id, std::string label) { return {std::move(id), std::move(label)}; }
  static TrayMenuEntry separator() { return {}; }
};

struct TrayIconOptions {
  std::string id;
  std::vector<TrayMenuEntry> menu;
  // The menu also opens on a left click, not only on a right click.
  bool menu_on_left_click = true;
};

class TrayIcon : public QObject {
  Q_OBJECT
 public:
  // Builds the icon with the application's default window icon and shows it.
  // Fails when the configuration has no default icon.
  static Result<std::shared_ptr<TrayIcon>> create(App& app, TrayIconOptions options);
  // Whether the desktop has a system tray that shows an icon now.
  static bool system_tray_available();
  ~TrayIcon() override;

  const std::string& id() const { return options_.id; }
  QSystemTrayIcon& native() const { return *icon_; }
  QMenu& menu() const { return *menu_; }

  // Hands an event to every registered tray handler, in registration order.
  void dispatch(const TrayIconEvent& event);
  void dispatch(const TrayMenuEvent& event);

 private:
  TrayIcon(App& app, TrayIconOptions options);

  App& app_;
  TrayIconOptions options_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;  // destroyed before the menu it shows
};

}  // namespace velbrook::framework
