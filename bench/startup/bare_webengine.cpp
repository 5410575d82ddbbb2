// The start-up baseline: a bare QtWebEngine window of the main window's size
// loading one empty page, nothing else. With --disk-profile it loads it in a
// named profile kept on disk (storage, cache and cookies under the user's
// data folder), as the host's pages need, instead of the engine's default
// profile, which keeps nothing.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <cstring>

int main(int argc, char** argv) {
  const bool disk_profile = argc > 1 && std::strcmp(argv[1], "--disk-profile") == 0;
  QApplication app(argc, argv);
  QWebEngineView view;
  if (disk_profile) {
    auto* profile = new QWebEngineProfile(QStringLiteral("bare"), &app);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
    view.setPage(new QWebEnginePage(profile, &view));
  }
  view.resize(350, 800);
  view.setUrl(QUrl(QStringLiteral("data:text/html,<!doctype html><html><body></body></html>")));
  view.show();
  return app.exec();
}
