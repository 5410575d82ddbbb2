#pragma once
// The web page of our windows: it shows only the embedded pages of
// velbrook://localhost. Every navigation elsewhere (typed, scripted, a
// redirect, a dropped link or file, a frame) is refused, and no page opens a
// window of its own: a new window that the user asks for with a click on an
// outside http or https address opens in the system browser instead. (A
// plain click on such a link is taken by the bridge script's click handler.)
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
