#pragma once
// Reading the pictures of the status and related screens with Qt's image
// reader. The files come from a folder anyone may change: a missing,
// truncated or hostile file gives a null image, never a crash or a huge
// allocation.
#include <QImage>
#include <QString>

#include "loader/monitor/related_screen.h"

namespace vrx::monitor::ui {

inline constexpr qint64 kPictureFileLimit = 16 * 1024 * 1024;  // bytes read at most
inline constexpr int kPictureSideLimit = 4096;                 // pixels per side at most

// The picture of a file in the format its kind names (Bitmap or Jpeg; any
// other kind gives a null image). A file of another format under that name
// is not read.
QImage LoadPicture(const QString& path, PictureKind kind);

}  // namespace vrx::monitor::ui
