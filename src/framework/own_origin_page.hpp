#pragma once
// The web page of our windows: it shows only the embedded pages of
// velbrook://localhost. Every navigation elsewhere (typed, scripted, a
// redirect, a dropped link or file, a frame) is refused; a link to an
// outside http or https address that the user clicks opens in the system
// browser instead, and no page ever opens a window of its own.
#include <QWebEnginePage>

namespace velbrook::framework {

class OwnOriginPage : public QWebEnginePage {
  Q_OBJECT
 public:
  OwnOriginPage(QWebEngineProfile* profile, QObject* parent);

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) override;
};

}  // namespace velbrook::framework
