// vrx-trend: the live trend chart of VRX loader.
#include "viewer/ui/trend_app.h"

int main(int argc, char** argv) {
  return vrx::viewer::ui::RunTrendApp(argc, argv);
}
