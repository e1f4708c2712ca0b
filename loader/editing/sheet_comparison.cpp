/*
 * Runs both comparisons by the same steps. Save copies the store and sheet images, and the store
 * is then overwritten by an upload or by factory defaults. Mark compares the store with the copy
 * and writes the marks into the copy's records, and Restore puts the copy back, so the marks stay
 * and the values return. The module comparison spans polls: StartModules sets the link's selection
 * and busy words and starts the engine's upload, Poll waits for it to end or for maxPolls polls,
 * and Finish marks and restores.
 */
#include "loader/editing/sheet_comparison.h"

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/factory_defaults.h"
#include "loader/link/link.h"
#include "loader/transfer/transfer_engine.h"

namespace vrx::editing {

using catalogue::kFirstHoldingRegister;
using catalogue::kFirstInputRegister;
using catalogue::kHoldingCount;
using catalogue::kStations;

bool SheetComparison::AnyModelCode() const {
  for (int s = 1; s <= kStations; ++s)
    if (env_.store.stationExists[s] && env_.store.Record(s).modelCode[0] != 0) return true;
  return false;
}

std::array<int, 32> SheetComparison::StationsToOffer() const {
  std::array<int, 32> out{};
  if (catalogue::IsCommunication(env_.store.classification())) {
    out[0] = 1;
    return out;
  }
  for (int s = 1; s <= kStations; ++s) out[s - 1] = env_.store.stationExists[s] ? 1 : 0;
  return out;
}

void SheetComparison::Save() {
  storeCopy_ = env_.store.SaveImage();
  sheetCopy_ = std::make_unique<SheetImage>(env_.sheet.SaveImage());
}

void SheetComparison::Restore() {
  env_.store.RestoreImage(storeCopy_);
  if (sheetCopy_) env_.sheet.RestoreImage(*sheetCopy_);
  storeCopy_ = {};
  sheetCopy_.reset();
}

bool SheetComparison::StartModules(const std::array<int, 32>& stations) {
  if (Running() || !AnyModelCode()) return false;
  chosen_.fill(false);
  bool any = false;
  for (int s = 1; s <= kStations; ++s) {
    chosen_[s] = stations[s - 1] != 0;
    any = any || chosen_[s];
  }
  if (!any) return false;
  // Save runs only once a station is chosen, so a refused start leaves no copy behind.
  Save();
  // The engine uploads the stations flagged here; Finish reads the flags back to learn which were
  // kept.
  for (int s = 1; s <= kStations; ++s) env_.link.words.transferSelection[s - 1] = chosen_[s];
  polls_ = 0;
  state_ = ComparisonState::Uploading;
  env_.link.words.comparisonBusy = 1;
  env_.engine.StartComparisonUpload();
  return true;
}

ComparisonResult SheetComparison::Poll() {
  ComparisonResult result;
  if (!Running()) {
    result.state = state_;
    return result;
  }
  result.state = ComparisonState::Uploading;
  if (!env_.engine.ComparisonDone()) {
    // Each poll before the maxPolls-th just reports Uploading; that poll, with the upload still
    // running, stops it.
    if (++polls_ < maxPolls) return result;
    // Out of time: the upload is stopped and the image put back.
    env_.engine.StopComparison();
    result.timedOut = true;
  }
  // The result is read even after a timeout; the timeout alone makes Finish restore.
  result.uploadResult = env_.engine.ComparisonResult();
  result.cancelled = env_.link.words.cancelRequest.load() != 0;
  return Finish(result);
}

ComparisonResult SheetComparison::Finish(ComparisonResult result) {
  // Any failure restores without marking, so no mark from a partial upload reaches the copy.
  if (result.timedOut || result.cancelled || result.uploadResult != 0) {
    Restore();
    env_.link.words.comparisonBusy = 0;
    state_ = result.state = ComparisonState::Restored;
    return result;
  }
  // Only stations the upload kept (the model check drops a station that is
  // not the model the PC describes) were read.
  std::array<bool, kStations + 1> read{};
  for (int s = 1; s <= kStations; ++s)
    read[s] = chosen_[s] && env_.link.words.transferSelection[s - 1].load() != 0;
  // The marks go into storeCopy_, so Mark must run before Restore installs the copy.
  Mark(read, catalogue::kMarkDiffersModule, true, result);
  Restore();
  env_.link.words.comparisonBusy = 0;
  state_ = result.state = ComparisonState::Compared;
  return result;
}

void SheetComparison::Mark(const std::array<bool, kStations + 1>& stations, std::uint8_t differs,
                           bool fromModules, ComparisonResult& result) {
  auto& store = env_.store;
  for (int s = 1; s <= kStations; ++s) {
    if (!stations[s]) continue;
    catalogue::StationRecord& saved = (*storeCopy_.records)[s];
    auto& savedUnsupported = (*storeCopy_.unsupported)[s];
    const catalogue::StationRecord& now = store.Record(s);
    for (int i = 0; i < kHoldingCount; ++i) {
      const int reg = kFirstHoldingRegister + i;
      // Register images are indexed from the first input register, so a holding register sits at
      // its number minus kFirstInputRegister.
      const int at = reg - kFirstInputRegister;
      if (fromModules) {
        // The module's own firmware decides what it has.
        if (store.CheckVersion(s, reg) == 1) {
          savedUnsupported[at] = 1;
          ++result.unsupported;
          continue;
        }
        // Not read (not listed for the module, or refused): nothing to say.
        if (store.IsUnsupported(s, reg)) continue;
      } else if (store.IsUnsupported(s, reg)) {
        continue;
      }
      std::uint8_t& mark = saved.writeMarks[i];
      // kMarkChanged wins over both comparison marks and is counted as neither equal nor
      // differing.
      if (mark == catalogue::kMarkChanged) continue;
      // Equal values clear any earlier comparison mark to kMarkNone.
      if (now.registerImage[at] == saved.registerImage[at]) {
        mark = catalogue::kMarkNone;
        ++result.equal;
      } else {
        mark = differs;
        ++result.differing;
      }
    }
  }
}

ComparisonResult SheetComparison::CompareDefaults() {
  ComparisonResult result;
  if (Running() || !AnyModelCode()) return result;
  namespace kind = catalogue::sheet_kind;
  // Nothing here spans polls, so state_ and the link's busy word stay untouched.
  Save();
  auto& store = env_.store;
  auto& catalogue = env_.catalogue;
  switch (store.classification()) {
    case catalogue::Classification::Com:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::Com);
      break;
    case catalogue::Classification::ProfCom:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::ProfCom);
      break;
    case catalogue::Classification::EthCom:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::EthCom);
      break;
    case catalogue::Classification::ControllerSystem:
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::Control);
      catalogue::ApplyFactoryDefaults(store, catalogue, kind::Event);
      // Analog modules have rows of their own, as the initial values give them.
      for (int k : {kind::Analog, kind::AnalogInput, kind::AnalogOutput})
        catalogue::ApplyAnalogDefaultsAtControlPositions(store, catalogue, k);
      break;
  }
  std::array<bool, kStations + 1> defined{};
  // Every defined station is compared, with no selection.
  for (int s = 1; s <= kStations; ++s) defined[s] = store.stationExists[s] != 0;
  Mark(defined, catalogue::kMarkDiffersDefault, false, result);
  Restore();
  result.state = ComparisonState::Compared;
  return result;
}

}  // namespace vrx::editing
