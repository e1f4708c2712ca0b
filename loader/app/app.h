#pragma once
// The application object: command line, instance check, working folder,
// main window and event loop.
#include <string>
#include <vector>

#include "loader/app/command_line.h"

namespace vrx::shell::ui {

class LoaderApp {
 public:
  // Runs the program; returns the process exit code.
  int Run(int argc, char** argv);
};

}  // namespace vrx::shell::ui
