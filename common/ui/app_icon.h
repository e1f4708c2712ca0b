#pragma once
// The programs' window icons, drawn for this project (packaging/icons) and
// rendered to PNG sizes by the build. Header only (Qt Gui): the loader and
// vrx-trend, which share no window library, both use it.
#include <QFileInfo>
#include <QIcon>
#include <QString>
#include <string>

namespace vrx::ui {

inline const QString kLoaderIconName = QStringLiteral("com.talvenko.VrxLoader");
inline const QString kTrendIconName = QStringLiteral("com.talvenko.VrxTrend");

// The icon's PNG sizes in share/icons/hicolor beside the program
// (binDir/../share/icons/hicolor/NxN/apps/NAME.png), where the build tree
// keeps them as the installation does, so a moved installation still finds
// them; else the icon theme's icon of that name (empty when it has none).
inline QIcon AppIcon(const std::string& binDir, const QString& name) {
  QIcon icon;
  const QString hicolor = QString::fromStdString(binDir) + "/../share/icons/hicolor/";
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
    const QString file = hicolor + QStringLiteral("%1x%1/apps/").arg(size) + name + ".png";
    if (QFileInfo::exists(file)) icon.addFile(file, QSize(size, size));
  }
  if (icon.isNull()) icon = QIcon::fromTheme(name);
  return icon;
}

}  // namespace vrx::ui
