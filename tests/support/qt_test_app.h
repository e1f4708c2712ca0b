#pragma once
// The one QApplication of a widget test binary, on the offscreen platform so
// that the tests run without a display (and run the same under Xvfb).
#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace vrx::test {

inline QApplication* TestApp() {
  static int argc = 1;
  static char name[] = "vrx_widget_test";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return app;
}

// Runs the event loop until cond holds (true) or boundMs have passed
// (false): for work that ends on another thread or a timer, and for a modal
// dialog to show (called from a timer, inside the dialog's own loop). The
// bound only keeps a broken test from hanging.
inline bool WaitFor(const std::function<bool()>& cond, int boundMs = 20000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > boundMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // A closed dialog deletes itself later; outside an event loop that
    // needs asking for.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThread::msleep(5);
  }
  return true;
}

}  // namespace vrx::test
