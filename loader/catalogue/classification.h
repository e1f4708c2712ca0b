#pragma once
// The module classification a run of the program works with, chosen at
// start-up. It decides the definition tables, the bus address of station 1
// and the parameter file's extension.
namespace vrx::catalogue {

enum class Classification : int {
  ControllerSystem = 0,
  Com = 1,
  ProfCom = 2,
  EthCom = 3,
};

inline constexpr int kClassificationCount = 4;

// The three communication classifications: one module (station 1) that
// answers as bus address 128, reached through a gateway.
constexpr bool IsCommunication(Classification c) {
  return c == Classification::Com || c == Classification::ProfCom || c == Classification::EthCom;
}

constexpr int ToInt(Classification c) {
  return static_cast<int>(c);
}

// The classification of a stored or typed number; out-of-range numbers are
// the controller system, as the start-up dialog's first entry.
constexpr Classification ClassificationOf(int n) {
  return n >= 1 && n <= 3 ? static_cast<Classification>(n) : Classification::ControllerSystem;
}

}  // namespace vrx::catalogue
