#include "main/files/image_preview.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace velbrook::host {

Result<std::string> scaled_preview_png(const std::string& bytes) {
  // The reader works on the caller's bytes in place, without a copy.
  QByteArray view = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&view);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  const QSize size = reader.size();
  // A reader that can scale while it decodes (JPEG) never holds the full image.
  if (size.isValid() && (size.width() > kPreviewSide || size.height() > kPreviewSide))
    reader.setScaledSize(size.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio));
  QImage image = reader.read();
  if (image.isNull()) return fail("Failed to decode image file: " + reader.errorString().toStdString());
  if (image.width() > kPreviewSide || image.height() > kPreviewSide)
    image = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QByteArray png;
  QBuffer out(&png);
  out.open(QIODevice::WriteOnly);
  if (!image.save(&out, "PNG")) return fail("Failed to decode image file: the preview could not be encoded");
  return png.toStdString();
}

}  // namespace velbrook::host
