// The host's own clipboard through Qt. Qt's clipboard belongs to the main
// thread, which also answers the chat program's requests for the data after
// the paste; a write from another thread is handed to it and waited for.
#include "x11_backend.hpp"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <functional>
#include <mutex>

namespace velbrook::platform::x11 {

namespace {

QByteArray encode(const QImage& image, const char* format) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, format)) return {};
  return bytes;
}

class QtClipboard : public Clipboard {
 public:
  Result<void> write_text(const std::string& text) override {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return write([value] {
      auto* data = new QMimeData;
      data->setText(value);
      return data;
    });
  }

  Result<void> write_files(const std::vector<std::string>& paths) override {
    QList<QUrl> urls;
    QByteArray copied = "copy";
    for (const std::string& path : paths) {
      const QUrl url = QUrl::fromLocalFile(QFileInfo(QString::fromStdString(path)).absoluteFilePath());
      urls.push_back(url);
      copied += "\n" + url.toEncoded();
    }
    return write([urls, copied] {
      auto* data = new QMimeData;
      data->setUrls(urls);  // text/uri-list
      data->setData("x-special/gnome-copied-files", copied);
      return data;
    });
  }

  Result<void> write_image(const std::string& encoded) override {
    // Decoded here, before the clipboard is touched, and by content alone.
    QByteArray bytes(encoded.data(), static_cast<qsizetype>(encoded.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QImage decoded = reader.read();
    if (decoded.isNull()) return fail(reader.errorString().toStdString());
    const QImage rgba = decoded.convertToFormat(QImage::Format_RGBA8888);
    const QByteArray png = encode(rgba, "PNG");
    const QByteArray bmp = encode(rgba, "BMP");
    if (png.isEmpty() || bmp.isEmpty()) return fail("the image could not be encoded");
    return write([png, bmp] {
      auto* data = new QMimeData;
      data->setData("image/png", png);
      data->setData("image/bmp", bmp);
      return data;
    });
  }

 private:
  Result<void> write(std::function<QMimeData*()> make) {
    std::lock_guard lock(mutex_);
    auto* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return fail("no clipboard: the application is not running");
    auto set = [make = std::move(make)] { QGuiApplication::clipboard()->setMimeData(make(), QClipboard::Clipboard); };
    if (QThread::currentThread() == app->thread())
      set();
    else
      QMetaObject::invokeMethod(app, set, Qt::BlockingQueuedConnection);
    return {};
  }

  std::mutex mutex_;
};

}  // namespace

std::unique_ptr<Clipboard> make_qt_clipboard() { return std::make_unique<QtClipboard>(); }

}  // namespace velbrook::platform::x11
