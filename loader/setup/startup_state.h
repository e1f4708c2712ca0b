#pragma once
// What the start-up decided for the rest of the run. The context owns one.
namespace vrx::setup {

// How the station image was filled at start-up.
enum class StartupMode : int {
  InitialValues = 0,  // the defined stations with the factory defaults
  ParameterFile = 1,  // a parameter file
  ModuleData = 2,     // everything uploaded from the modules (the online start)
};

struct StartupState {
  // StartupMode as a number; -1 until a start-up mode went through.
  int startupMode = -1;
  // 1 when the module data reception of the controller system took all 32
  // stations as connected (no connection specification): the online start
  // then keeps only the stations that answered. Left as it is otherwise.
  int assumeAllStations = 0;
};

}  // namespace vrx::setup
