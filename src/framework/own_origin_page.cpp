#include "framework/own_origin_page.hpp"

#include "framework/permission.hpp"
#include "framework/net/external_url.hpp"

#include <QDesktopServices>
#include <QWebEngineNewWindowRequest>

#include <spdlog/spdlog.h>

namespace velbrook::framework {

namespace {

bool is_web_address(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Hands an outside web address to the system browser.
void open_in_system_browser(const QUrl& url) {
  auto parsed = parse_external_url(url.toString(QUrl::FullyEncoded).toStdString());
  if (!parsed || !is_web_address(parsed.value())) return;
  if (!QDesktopServices::openUrl(parsed.value()))
    spdlog::warn("could not open {} in the system browser", parsed.value().toString().toStdString());
}

std::string shown(const QUrl& url) {
  return url.toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery).left(200).toStdString();
}

}  // namespace

OwnOriginPage::OwnOriginPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
  connect(this, &QWebEnginePage::newWindowRequested, this, [](QWebEngineNewWindowRequest& request) {
    // Not opening the request refuses the window.
    if (request.isUserInitiated() && is_web_address(request.requestedUrl()))
      open_in_system_browser(request.requestedUrl());
    else
      spdlog::warn("refused a new window for {}", shown(request.requestedUrl()));
  });
}

bool OwnOriginPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool is_main_frame) {
  if (is_local_content(url.toString().toStdString())) return true;
  // A script's navigation looks like a link click here, so clicked links are
  // handed to the system browser by the pages' own click handler instead.
  spdlog::warn("refused a navigation ({} {}) to {}", is_main_frame ? "main frame" : "frame", int(type), shown(url));
  return false;
}

}  // namespace velbrook::framework
