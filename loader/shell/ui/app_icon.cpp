/*
 * Builds a window icon from whichever PNG sizes exist beside the program, falling back to the
 * theme icon.
 */
#include "loader/shell/ui/app_icon.h"

#include <QFileInfo>

namespace vrx::shell::ui {

QIcon AppIcon(const std::string& binDir, const QString& name) {
  QIcon icon;
  const QString hicolor = QString::fromStdString(binDir) + "/../share/icons/hicolor/";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    // Size 32 gives .../hicolor/32x32/apps/NAME.png; a size without its file is skipped.
    const QString file = hicolor + QStringLiteral("%1x%1/apps/").arg(size) + name + ".png";
    if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
  }
  if (icon.isNull()) icon = QIcon::fromTheme(name);
  return icon;
}

}  // namespace vrx::shell::ui
