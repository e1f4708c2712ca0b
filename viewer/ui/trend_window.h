#pragma once
// The viewer's main window: the title the loader looks for, the menu with
// captions from the name table, the status bar, and the view. It answers a
// close request from the loader like a click on its close box.
#include <QMainWindow>
#include <memory>
#include <string>

#include "platform/window_registry.h"
#include "viewer/core/name_table.h"
#include "viewer/core/viewer_launch.h"
#include "viewer/ui/trend_chart_view.h"

class QAction;

namespace vrx::viewer::ui {

class TrendWindow : public QMainWindow {
 public:
  TrendWindow(const ViewerLaunch& launch, const NameTable& names, const std::string& codePage,
              std::string runtimeDir, QWidget* parent = nullptr);
  ~TrendWindow() override;

  // Makes the title findable and opens the buffer. Returns 0, or the errno
  // value of a buffer that cannot be opened (the window then stays passive;
  // the caller says so).
  int StartView();

  TrendChartView* View() const { return view_; }
  QAction* ExitAction() const { return exit_; }
  QAction* AboutAction() const { return about_; }
  bool Registered() const { return registration_.IsRegistered(); }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowAbout();
  void Shutdown();

  std::string runtimeDir_;
  ViewerLaunch launch_;
  TrendChartView* view_ = nullptr;
  QAction* exit_ = nullptr;
  QAction* about_ = nullptr;
  platform::WindowRegistration registration_;
};

}  // namespace vrx::viewer::ui
