#pragma once
// The sheet's two comparisons. With the modules: the image is copied, the
// chosen stations are uploaded over it, every holding register that was
// read is compared with the copy, and the copy is put back with the
// differences marked blue (mark 3). With the factory defaults: the same
// with the defaults stored over the image, and green marks (4). Marks of
// values changed on the PC (1) are kept. A comparison that fails, is
// cancelled or runs out of time leaves the image exactly as it was.
#include <array>
#include <cstdint>
#include <memory>

#include "loader/catalogue/station_store.h"
#include "loader/editing/parameter_sheet.h"

namespace vrx::catalogue {
class Catalogue;
}
namespace vrx::link {
class Link;
}
namespace vrx::platform {
class UserPort;
}
namespace vrx::transfer {
class TransferEngine;
}

namespace vrx::editing {

struct ComparisonSurroundings {
  catalogue::StationStore& store;
  catalogue::Catalogue& catalogue;
  ParameterSheet& sheet;
  link::Link& link;
  transfer::TransferEngine& engine;
};

enum class ComparisonState {
  Idle,       // none started
  Uploading,  // the modules' upload runs
  Compared,   // the marks show the differences
  Restored,   // failed, cancelled or out of time: the image is as before
};

struct ComparisonResult {
  ComparisonState state = ComparisonState::Idle;
  int uploadResult = -1;  // the upload's result (modules only)
  bool cancelled = false;
  bool timedOut = false;
  int differing = 0;    // registers marked 3 or 4
  int equal = 0;        // registers whose mark became 0
  int unsupported = 0;  // registers marked unsupported by the station's version
};

class SheetComparison {
 public:
  static constexpr int kPollMs = 100;
  // 20 minutes of polls.
  static constexpr int kMaxPolls = 12000;

  explicit SheetComparison(const ComparisonSurroundings& env) : env_(env) {}

  // Whether a defined station has a model code; without one nothing is
  // compared.
  bool AnyModelCode() const;
  // The stations the selection is preset with (1 = chosen, by station
  // 1..32 at index 0..31): the defined stations; station 1 alone in the
  // communication classifications, which offer no choice.
  std::array<int, 32> StationsToOffer() const;

  // Copies the image and starts the upload of the chosen stations. False
  // (nothing started) without a model code or a chosen station, or while a
  // comparison runs.
  bool StartModules(const std::array<int, 32>& stations);
  bool Running() const { return state_ == ComparisonState::Uploading; }
  // One poll (every kPollMs): Uploading while the upload runs; once it has
  // ended, or after the last poll, the comparison's outcome.
  ComparisonResult Poll();
  // The limit of polls; kMaxPolls but for tests.
  int maxPolls = kMaxPolls;

  // The comparison with the factory defaults of the classification's
  // lists, done at once.
  ComparisonResult CompareDefaults();

 private:
  void Save();
  void Restore();
  // Compares the store (uploaded or defaulted) with the saved copy for the
  // stations and writes the marks into the copy.
  void Mark(const std::array<bool, catalogue::kStations + 1>& stations, std::uint8_t differs,
            bool fromModules, ComparisonResult& result);
  ComparisonResult Finish(ComparisonResult result);

  ComparisonSurroundings env_;
  ComparisonState state_ = ComparisonState::Idle;
  int polls_ = 0;
  std::array<bool, catalogue::kStations + 1> chosen_{};
  catalogue::StoreImage storeCopy_;
  std::unique_ptr<SheetImage> sheetCopy_;
};

}  // namespace vrx::editing
