// The start-up baseline: a bare QtWebEngine window of the main window's size
// loading one empty page, nothing else.
#include <QApplication>
#include <QWebEngineView>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWebEngineView view;
  view.resize(350, 800);
  view.setUrl(QUrl(QStringLiteral("data:text/html,<!doctype html><html><body></body></html>")));
  view.show();
  return app.exec();
}
