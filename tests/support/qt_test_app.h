#pragma once
// The one QApplication of a widget test binary, on the offscreen platform so
// that the tests run without a display (and run the same under Xvfb).
#include <QApplication>
#include <QByteArray>

namespace vrx::test {

inline QApplication* TestApp() {
  static int argc = 1;
  static char name[] = "vrx_widget_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

}  // namespace vrx::test
