#pragma once
// vrx-trend's start-up: the command line, the name table, the window and the
// buffer.
namespace vrx::viewer::ui {

int RunTrendApp(int argc, char** argv);

}  // namespace vrx::viewer::ui
