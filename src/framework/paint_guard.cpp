/*
 * The guard swallows the four event types that lead to painting once display_gone() reports the
 * broken connection; every other event passes on.
 */
#include "framework/paint_guard.hpp"

#include "framework/display_gone.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace velbrook::framework {

namespace {
bool paints(QEvent::Type type) {
  switch (type) {
    case QEvent::Expose:
    case QEvent::UpdateRequest:
    case QEvent::UpdateLater:
    case QEvent::Paint: return true;
    default: return false;
  }
}
}  // namespace

bool PaintGuard::eventFilter(QObject* watched, QEvent* event) {
  // Returning true drops the event; display_gone() is asked only for paint events.
  if (paints(event->type()) && display_gone()) return true;
  return QObject::eventFilter(watched, event);
}

void stop_painting() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->setUpdatesEnabled(false);
}

}  // namespace velbrook::framework
