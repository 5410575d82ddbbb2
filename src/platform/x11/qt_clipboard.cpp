// The host's own clipboard through Qt. Qt's clipboard belongs to the main
// thread, which also answers the chat program's requests for the data after
// the paste; a write from another thread is handed to it and waited for.
// Every answered request for the data (not for the list of formats) is
// counted, so that a paste can wait until the chat program has its text.
#include "platform/x11/x11_backend.hpp"

#include <xcb/xcb.h>

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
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

// Counts the answered requests for the content. Qt asks the mime data for
// its bytes on the main thread while it handles a selection request, and
// writes the answer into its own connection's buffer when that handling
// ends. The count goes up in a queued call just after it, and only once a
// round trip on Qt's connection has shown that the X server has the answer
// (the property written and the notification sent to the requestor): a
// Return that overtook it would send an empty line. Shared: Qt may still ask
// a mime data for its bytes while the application ends (to hand them to a
// clipboard manager).
struct FetchCount {
  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t count = 0;

  std::uint64_t value() {
    std::lock_guard lock(mutex);
    return count;
  }

  bool wait_past(std::uint64_t seen, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, bound, [&] { return count > seen; });
  }

  void answered() {
    {
      std::lock_guard lock(mutex);
      ++count;
    }
    changed.notify_all();
  }
};

// Flushes Qt's connection and waits until the server has handled every
// request written into it so far. Main thread.
void round_trip_on_qt_connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return;
  std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

class WatchedMimeData : public QMimeData {
 public:
  explicit WatchedMimeData(std::shared_ptr<FetchCount> fetches) : fetches_(std::move(fetches)) {}

 protected:
  QVariant retrieveData(const QString& format, QMetaType type) const override {
    if (auto* app = QCoreApplication::instance()) {
      auto answered = [fetches = fetches_] {
        round_trip_on_qt_connection();
        fetches->answered();
      };
      QMetaObject::invokeMethod(app, answered, Qt::QueuedConnection);
    }
    return QMimeData::retrieveData(format, type);
  }

 private:
  std::shared_ptr<FetchCount> fetches_;
};

class QtClipboard : public Clipboard {
 public:
  std::optional<std::uint64_t> fetch_count() override { return fetches_->value(); }
  bool wait_for_fetch(std::uint64_t seen, std::chrono::milliseconds bound) override {
    return fetches_->wait_past(seen, bound);
  }
  // Asked of Qt's clipboard on the main thread, which is never held during
  // a delivery (it serves the chat program's requests).
  bool still_owned() override {
    auto* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return false;
    auto owns = [] { return QGuiApplication::clipboard()->ownsClipboard(); };
    if (QThread::currentThread() == app->thread()) return owns();
    bool owned = false;
    QMetaObject::invokeMethod(app, owns, Qt::BlockingQueuedConnection, &owned);
    return owned;
  }

  Result<void> write_text(const std::string& text) override {
    const QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return write([value](const std::shared_ptr<FetchCount>& fetches) {
      auto* data = new WatchedMimeData(fetches);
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
    return write([urls, copied](const std::shared_ptr<FetchCount>& fetches) {
      auto* data = new WatchedMimeData(fetches);
      data->setUrls(urls);  // text/uri-list
      data->setData("x-special/gnome-copied-files", copied);
      return data;
    });
  }

  Result<void> write_image(const std::string& encoded) override {
    // Decoded here, before the clipboard is touched, and by content alone:
    // from the caller's bytes in place and converted in place, so that no
    // more than the file and the decoded image are held.
    QByteArray bytes = QByteArray::fromRawData(encoded.data(), static_cast<qsizetype>(encoded.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    QImage rgba = reader.read();
    if (rgba.isNull()) return fail(reader.errorString().toStdString());
    rgba.convertTo(QImage::Format_RGBA8888);
    const QByteArray png = encode(rgba, "PNG");
    const QByteArray bmp = encode(rgba, "BMP");
    if (png.isEmpty() || bmp.isEmpty()) return fail("the image could not be encoded");
    return write([png, bmp](const std::shared_ptr<FetchCount>& fetches) {
      auto* data = new WatchedMimeData(fetches);
      data->setData("image/png", png);
      data->setData("image/bmp", bmp);
      return data;
    });
  }

 private:
  Result<void> write(std::function<QMimeData*(const std::shared_ptr<FetchCount>&)> make) {
    std::lock_guard lock(mutex_);
    auto* app = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(app)) return fail("no clipboard: the application is not running");
    auto set = [this, make = std::move(make)] {
      QGuiApplication::clipboard()->setMimeData(make(fetches_), QClipboard::Clipboard);
    };
    if (QThread::currentThread() == app->thread())
      set();
    else
      QMetaObject::invokeMethod(app, set, Qt::BlockingQueuedConnection);
    return {};
  }

  std::mutex mutex_;
  std::shared_ptr<FetchCount> fetches_ = std::make_shared<FetchCount>();
};

}  // namespace

std::unique_ptr<Clipboard> make_qt_clipboard() { return std::make_unique<QtClipboard>(); }

}  // namespace velbrook::platform::x11
