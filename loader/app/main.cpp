// vrx-loader: the parameter loader of the VRX module line.
#include "loader/app/app.h"

int main(int argc, char** argv) {
  vrx::shell::ui::LoaderApp app;
  return app.Run(argc, argv);
}
