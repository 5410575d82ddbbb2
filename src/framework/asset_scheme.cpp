/*
 * Serves the embedded web assets to the web engine over the custom scheme. register_asset_scheme
 * declares the scheme before the application object exists. install_asset_scheme gives a profile a
 * handler that answers each request through serve_asset.
 */
#include "framework/asset_scheme.hpp"

#include "framework/assets.hpp"

#include <QBuffer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

namespace velbrook::framework {

namespace {
class AssetSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const auto url = job->requestUrl();
    // Only the host "localhost" is answered; any other host on the scheme fails as not found.
    if (url.host() != QLatin1String("localhost")) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    auto asset = serve_asset(url.path(QUrl::FullyDecoded).toStdString());
    if (!asset) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The buffer is parented to the job, so Qt deletes it along with the job.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(asset->bytes));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(asset->mime), buffer);
  }
};
}  // namespace

void register_asset_scheme() {
  QWebEngineUrlScheme scheme(QByteArray(kAssetScheme.data(), qsizetype(kAssetScheme.size())));
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void install_asset_scheme(QWebEngineProfile* profile) {
  profile->installUrlSchemeHandler(QByteArray(kAssetScheme.data(), qsizetype(kAssetScheme.size())),
                                   new AssetSchemeHandler(profile));
}

}  // namespace velbrook::framework
