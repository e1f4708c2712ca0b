#pragma once
// The programs' window icons, drawn for this project (packaging/icons) and
// rendered to PNG sizes by the build.
#include <QIcon>
#include <QString>
#include <string>

namespace vrx::shell::ui {

inline const QString kLoaderIconName = QStringLiteral("com.talvenko.VrxLoader");
inline const QString kTrendIconName = QStringLiteral("com.talvenko.VrxTrend");

// The icon's PNG sizes in share/icons/hicolor beside the program
// (binDir/../share/icons/hicolor/NxN/apps/NAME.png), where the build tree
// keeps them as the installation does, so a moved installation still finds
// them; else the icon theme's icon of that name (empty when it has none).
QIcon AppIcon(const std::string& binDir, const QString& name);

}  // namespace vrx::shell::ui
