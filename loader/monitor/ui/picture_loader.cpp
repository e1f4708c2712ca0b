#include "loader/monitor/ui/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

namespace vrx::monitor::ui {

QImage LoadPicture(const QString& path, PictureKind kind) {
  const char* format = kind == PictureKind::Bitmap ? "bmp"
                       : kind == PictureKind::Jpeg ? "jpeg"
                                                   : nullptr;
  if (!format) return {};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly) || file.size() > kPictureFileLimit) return {};
  // The whole file in memory (a JPEG is decoded from there), at most the limit.
  QByteArray bytes = file.read(kPictureFileLimit + 1);
  if (bytes.size() > kPictureFileLimit) return {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  // The header's size first: a few bytes may claim a picture of gigabytes.
  const QSize size = reader.size();
  if (!size.isValid() || size.width() > kPictureSideLimit || size.height() > kPictureSideLimit)
    return {};
  QImage image;
  if (!reader.read(&image)) return {};
  return image;
}

}  // namespace vrx::monitor::ui
