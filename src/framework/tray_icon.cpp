/*
 * Puts the application's default window icon in the system tray and turns its activations and menu
 * choices into tray events. create checks the icon's pixels, builds the object, copies the image
 * into the tray icon and shows it. The constructor builds the menu from the options and wires each
 * action, and the icon's activation signal, to dispatch. Both dispatch overloads look up the
 * TrayHandlers state on the app at each call.
 */
#include "framework/tray_icon.hpp"

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace velbrook::framework {

namespace {

// Qt reports activations rather than raw button transitions; a click is
// reported once the platform counts it as one, as a released button.
std::optional<TrayIconEvent> event_of(QSystemTrayIcon::ActivationReason reason) {
  using Kind = TrayIconEvent::Kind;
  // Any other activation reason yields no event.
  switch (reason) {
    case QSystemTrayIcon::Trigger: return TrayIconEvent{Kind::Click, MouseButton::Left, MouseButtonState::Up};
    case QSystemTrayIcon::DoubleClick: return TrayIconEvent{Kind::DoubleClick, MouseButton::Left, MouseButtonState::Up};
    case QSystemTrayIcon::Context: return TrayIconEvent{Kind::Click, MouseButton::Right, MouseButtonState::Up};
    case QSystemTrayIcon::MiddleClick: return TrayIconEvent{Kind::Click, MouseButton::Middle, MouseButtonState::Up};
    default: return std::nullopt;
  }
}

}  // namespace

Result<std::shared_ptr<TrayIcon>> TrayIcon::create(App& app, TrayIconOptions options) {
  const DefaultIcon& icon = app.context().default_icon;
  // The buffer must hold exactly four bytes per pixel: a 16 by 16 icon needs 16*16*4 = 1024 bytes.
  // Any other size, or a zero or negative side, is refused before the image is read.
  if (icon.rgba.empty() || icon.width <= 0 || icon.height <= 0 ||
      icon.rgba.size() != std::size_t(icon.width) * std::size_t(icon.height) * 4)
    return fail("the application has no default window icon");
  // Built with new because the constructor is private.
  std::shared_ptr<TrayIcon> tray(new TrayIcon(app, std::move(options)));
  const QImage image(reinterpret_cast<const uchar*>(icon.rgba.data()), icon.width, icon.height, icon.width * 4,
                     QImage::Format_RGBA8888);
  // The QImage only wraps icon.rgba without owning it; copy() gives the pixmap pixels of its own.
  tray->icon_->setIcon(QIcon(QPixmap::fromImage(image.copy())));
  tray->icon_->show();
  return tray;
}

bool TrayIcon::system_tray_available() { return QSystemTrayIcon::isSystemTrayAvailable(); }

TrayIcon::TrayIcon(App& app, TrayIconOptions options)
    : app_(app),
      options_(std::move(options)),
      menu_(std::make_unique<QMenu>()),
      icon_(std::make_unique<QSystemTrayIcon>()) {
  for (const TrayMenuEntry& entry : options_.menu) {
    if (entry.id.empty()) {
      menu_->addSeparator();
      continue;
    }
    QAction* action = menu_->addAction(QString::fromStdString(entry.label));
    action->setEnabled(true);
    // The id is captured by value, so each action reports its own entry's id.
    connect(action, &QAction::triggered, this, [this, id = entry.id] { dispatch(TrayMenuEvent{id}); });
  }
  icon_->setContextMenu(menu_.get());
  connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (auto event = event_of(reason)) dispatch(*event);
    // A left click dispatches its Click event first, then opens the menu at the pointer.
    if (reason == QSystemTrayIcon::Trigger && options_.menu_on_left_click) menu_->popup(QCursor::pos());
  });
}

// Members are destroyed in reverse order, so icon_ goes before the menu it was given.
TrayIcon::~TrayIcon() = default;

void TrayIcon::dispatch(const TrayIconEvent& event) {
  // With no TrayHandlers state on the app, the event is dropped.
  if (auto handlers = app_.state<TrayHandlers>())
    for (const auto& handler : handlers->icon) handler(app_, event);
}

void TrayIcon::dispatch(const TrayMenuEvent& event) {
  if (auto handlers = app_.state<TrayHandlers>())
    for (const auto& handler : handlers->menu) handler(app_, event);
}

}  // namespace velbrook::framework
