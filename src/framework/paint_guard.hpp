#pragma once
// Once the display connection has broken, a window painted would go through
// GL to the broken connection, where the X library and the GL driver fail
// over it (a repaint after the break crashed in XShmDetach). Installed on the
// application, the guard drops every expose, update and paint request from
// the moment the connection is seen broken; stop_painting() also takes every
// top-level window out of the repaint manager before the quit tears them
// down.
#include <QObject>

namespace velbrook::framework {

class PaintGuard : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

void stop_painting();

}  // namespace velbrook::framework
