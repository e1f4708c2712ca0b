#include "loader/monitor/ui/picture_loader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <string>

#include "platform/regular_file.h"

namespace vrx::monitor::ui {

namespace {

quint32 Le32(const QByteArray& b, int at) {
  return static_cast<quint32>(static_cast<unsigned char>(b[at])) |
         static_cast<quint32>(static_cast<unsigned char>(b[at + 1])) << 8 |
         static_cast<quint32>(static_cast<unsigned char>(b[at + 2])) << 16 |
         static_cast<quint32>(static_cast<unsigned char>(b[at + 3])) << 24;
}

// Qt's reader fills what a short file lacks; a bitmap is shown only when
// the file holds all its header promises: the information header, the
// palette, and the pixel rows from the data offset on.
bool BitmapComplete(const QByteArray& b) {
  constexpr int kFileHeader = 14;
  if (b.size() < kFileHeader + 40 || b[0] != 'B' || b[1] != 'M') return false;
  const quint64 size = static_cast<quint64>(b.size());
  const quint64 offset = Le32(b, 10);
  const quint64 infoSize = Le32(b, 14);
  if (infoSize < 40 || kFileHeader + infoSize > size || offset > size) return false;
  const auto width = static_cast<qint32>(Le32(b, 18));
  const auto height = static_cast<qint32>(Le32(b, 22));
  const int bits = static_cast<unsigned char>(b[28]) | static_cast<unsigned char>(b[29]) << 8;
  const quint32 compression = Le32(b, 30);
  const quint64 colours = Le32(b, 46);
  if (width <= 0 || height == 0 || height == INT32_MIN) return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (bits < 16) {
    const quint64 palette = colours == 0 ? (quint64{1} << bits) : colours;
    if (palette > (quint64{1} << bits) || kFileHeader + infoSize + 4 * palette > offset)
      return false;
  }
  // Run-length coded rows have no fixed length; the decoder stops at the end.
  if (compression != 0 && compression != 3) return offset < size;
  const quint64 stride = (static_cast<quint64>(width) * static_cast<quint64>(bits) + 31) / 32 * 4;
  const quint64 rows = static_cast<quint64>(height < 0 ? -static_cast<qint64>(height) : height);
  return offset + stride * rows <= size;
}

// A JPEG stream runs from its start-of-image to its end-of-image marker; a
// file cut short loses the end, and Qt would show the lines it has.
bool JpegComplete(const QByteArray& b) {
  return b.size() >= 4 && b.startsWith("\xFF\xD8") && b.endsWith("\xFF\xD9");
}

}  // namespace

QImage LoadPicture(const QString& path, PictureKind kind) {
  const char* format = kind == PictureKind::Bitmap ? "bmp"
                       : kind == PictureKind::Jpeg ? "jpeg"
                                                   : nullptr;
  if (!format) return {};
  // The whole file in memory (a JPEG is decoded from there), at most the limit.
  std::string read;
  if (platform::ReadRegularFile(QFile::encodeName(path).toStdString(), read,
                                static_cast<std::size_t>(kPictureFileLimit) + 1) != 0 ||
      read.size() > static_cast<std::size_t>(kPictureFileLimit))
    return {};
  QByteArray bytes(read.data(), static_cast<qsizetype>(read.size()));
  if (kind == PictureKind::Bitmap && !BitmapComplete(bytes)) return {};
  if (kind == PictureKind::Jpeg && !JpegComplete(bytes)) return {};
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
