// Fuzz target: parameter files. The input is laid over a file image and the
// image is loaded into a station store from memory, as the reader does
// after reading a file whole (reading files is the reader's tests').
//   A file of the right size loads; what the store would save is the file
//   with the defined flags made 0/1 and the write marks and versions
//   cleared, and that saved file loads and saves back to the same bytes.
//   A file of any other size is refused and leaves the store as it was.
//   The loop lists name only defined stations, each once, in their places.
//
// Input: byte 0 bits 0-1 choose the size (0, 3 right; 1 shorter, 2 longer,
// by bytes 1-2 plus one). The rest fills the 72-byte heads of the 32
// records (defined flag, model code, version), then patches registers and
// write marks (see Image).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/transfer/parameter_file.h"
#include "loader/transfer/parameter_file_reader.h"

namespace {

using vrx::catalogue::kStations;
using vrx::catalogue::LoopLists;
using vrx::catalogue::StationRecord;
using vrx::catalogue::StationStore;
using vrx::transfer::kParameterFileSize;

constexpr std::size_t kRecord = sizeof(StationRecord);
constexpr std::size_t kHead = offsetof(StationRecord, registerImage);
constexpr std::size_t kFileSize = static_cast<std::size_t>(kParameterFileSize);

// The input laid over a file image, in a buffer kept between runs (a file
// is 1.6 MB; clearing and faulting it in afresh every time would cost more
// than the run). Only what the last input wrote is cleared again. Beyond
// the image lie the bytes that make a file longer.
class Image {
 public:
  static constexpr std::size_t kLongest = 65536;  // bytes 1-2 plus one

  Image() : bytes_(kFileSize + kLongest, '\x5A') { std::memset(bytes_.data(), 0, kFileSize); }

  std::string_view Lay(const std::uint8_t* data, std::size_t size) {
    for (const auto& [at, n] : written_) std::memset(&bytes_[at], 0, n);
    written_.clear();
    std::size_t i = 0;
    for (int s = 0; s < kStations && i < size; ++s) {
      const std::size_t n = std::min(kHead, size - i);
      Put(static_cast<std::size_t>(s) * kRecord, data + i, n);
      i += n;
    }
    // Then patches of 8 bytes anywhere in the registers and write marks: a
    // station byte, a position (2 bytes, spread over the record) and the
    // bytes.
    constexpr std::size_t kBody = kRecord - kHead - 8;
    while (i + 3 < size) {
      const std::size_t station = data[i] % kStations;
      const std::size_t position =
          (data[i + 1] | static_cast<std::size_t>(data[i + 2]) << 8) * kBody / 65536;
      i += 3;
      const std::size_t n = std::min<std::size_t>(8, size - i);
      Put(station * kRecord + kHead + position, data + i, n);
      i += n;
    }
    return {bytes_.data(), kFileSize};
  }
  // The image followed by extra bytes.
  std::string_view Longer(std::size_t extra) const {
    return {bytes_.data(), kFileSize + std::min(extra, kLongest)};
  }

 private:
  void Put(std::size_t at, const std::uint8_t* from, std::size_t n) {
    std::memcpy(&bytes_[at], from, n);
    written_.emplace_back(at, n);
  }
  std::string bytes_;
  std::vector<std::pair<std::size_t, std::size_t>> written_;
};

// Whether saved is what saving the loaded image gives: the defined flag as
// 0 or 1, no write marks, no version (it is read again from the module),
// everything else as it was.
bool SavedAsLoaded(std::string_view saved, std::string_view image) {
  static const std::string zeros(kRecord, '\0');
  if (saved.size() != image.size()) return false;
  constexpr std::size_t kVersion = offsetof(StationRecord, versionCode);
  constexpr std::size_t kValid = offsetof(StationRecord, versionValid);
  constexpr std::size_t kMarks = offsetof(StationRecord, writeMarks);
  for (int s = 0; s < kStations; ++s) {
    const std::size_t base = static_cast<std::size_t>(s) * kRecord;
    std::int32_t flag = 0, savedFlag = 0;
    std::memcpy(&flag, &image[base], sizeof flag);
    std::memcpy(&savedFlag, &saved[base], sizeof savedFlag);
    if (savedFlag != (flag != 0 ? 1 : 0)) return false;
    auto same = [&](std::size_t from, std::size_t to) {
      return std::memcmp(&saved[base + from], &image[base + from], to - from) == 0;
    };
    auto zero = [&](std::size_t from, std::size_t to) {
      return std::memcmp(&saved[base + from], zeros.data(), to - from) == 0;
    };
    if (!same(sizeof flag, kVersion) || !zero(kVersion, kVersion + 8) ||
        !same(kVersion + 8, kValid) || !zero(kValid, kValid + 2) || !same(kValid + 2, kMarks) ||
        !zero(kMarks, kRecord))
      return false;
  }
  return true;
}

void CheckLoopLists(const StationStore& store) {
  const LoopLists& l = store.loopLists;
  int seen[kStations + 1] = {};
  for (int list = 0; list < 5; ++list) {
    VRX_FUZZ_CHECK(l.count[list] >= 0 && l.count[list] <= kStations);
    int previous = 0;
    for (int i = 0; i < l.count[list]; ++i) {
      const auto& e = l.entries[list][i];
      VRX_FUZZ_CHECK(e[0] % 4 == 0 && e[1] == e[0] + 1 && e[2] == e[0] + 2 && e[3] == e[0] + 3);
      const int station = e[0] / 4 + 1;
      VRX_FUZZ_CHECK(station > previous && station <= kStations);
      VRX_FUZZ_CHECK(store.stationExists[station] == 1);
      VRX_FUZZ_CHECK((list == LoopLists::kEvent) == (station > 16));
      VRX_FUZZ_CHECK(++seen[station] == 1);
      previous = station;
    }
  }
  VRX_FUZZ_CHECK(l.totalLoops ==
                 4 * (l.count[LoopLists::kControl] + l.count[LoopLists::kAnalog] +
                      l.count[LoopLists::kAnalogInput] + l.count[LoopLists::kAnalogOutput]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  static const vrx::catalogue::Catalogue& catalogue = *new vrx::catalogue::Catalogue;
  // Kept between runs for speed; each run starts them from a known state.
  static StationStore& store = *new StationStore(catalogue);
  static StationStore& second = *new StationStore(catalogue);
  static Image& images = *new Image;
  const int sizeMode = data[0] & 3;
  const std::size_t delta = (data[1] | static_cast<std::size_t>(data[2]) << 8) + 1u;
  const std::string_view image = images.Lay(data + 3, size - 3);
  // The file's bytes, as the reader has them after reading it whole.
  std::string_view file = image;
  if (sizeMode == 1) file = file.substr(0, kFileSize - std::min(delta, kFileSize));
  if (sizeMode == 2) file = images.Longer(delta);
  const bool rightSize = sizeMode == 0 || sizeMode == 3;

  // A store that already holds a set, so a refused file shows if it
  // changed anything.
  store.Reset();
  store.stationExists[5] = 1;
  store.Record(5).SetModelCode("VRXASKK00GC");
  store.Record(5).registerImage[1001] = 1234;
  store.RebuildLoopLists();
  // The images are made in buffers that stay: 1.6 MB of fresh memory a
  // run would cost more than the rest of it.
  static std::string& before = *new std::string;
  static std::string& saved = *new std::string;
  static std::string& again = *new std::string;
  if (!rightSize) vrx::transfer::ParameterFileImage(store, before);
  const auto existsBefore = store.stationExists;

  const vrx::transfer::ParameterFileLoad load =
      vrx::transfer::LoadParameterImage(store, file, "set.dat");
  if (!rightSize) {
    VRX_FUZZ_CHECK(load.result == vrx::transfer::kFileWrongSize);
    VRX_FUZZ_CHECK(!load.message.empty());
    VRX_FUZZ_CHECK(store.stationExists == existsBefore);
    vrx::transfer::ParameterFileImage(store, again);
    VRX_FUZZ_CHECK(again == before);
    CheckLoopLists(store);
    return 0;
  }
  VRX_FUZZ_CHECK(load.result == kParameterFileSize);
  VRX_FUZZ_CHECK(load.message.empty());
  for (int s = 1; s <= kStations; ++s) {
    std::int32_t flag = 0;
    std::memcpy(&flag, &image[static_cast<std::size_t>(s - 1) * kRecord], sizeof flag);
    VRX_FUZZ_CHECK(store.stationExists[s] == (flag != 0 ? 1 : 0));
  }
  CheckLoopLists(store);

  vrx::transfer::ParameterFileImage(store, saved);
  VRX_FUZZ_CHECK(SavedAsLoaded(saved, image));

  // The saved file is a fixed point: it loads and saves back unchanged.
  VRX_FUZZ_CHECK(vrx::transfer::LoadParameterImage(second, saved, "again.dat").result ==
                 kParameterFileSize);
  vrx::transfer::ParameterFileImage(second, again);
  VRX_FUZZ_CHECK(again == saved);
  VRX_FUZZ_CHECK(second.stationExists == store.stationExists);
  return 0;
}
