#pragma once
// A small line for the dialog tests: stations 1 (a 4-loop controller),
// 3 (a 2-loop one) and 17 (an event module), each channel's set value
// telling its station and channel (station * 10 + channel).
#include <cstdint>
#include <string>

#include "loader/catalogue/station_store.h"

namespace vrx::test {

inline void DefineSampleStation(catalogue::StationStore& store, int s, const std::string& code) {
  store.stationExists[s] = 1;
  store.Record(s).SetModelCode(code);
  for (int ch = 1; ch <= 4; ++ch)
    store.Record(s).registerImage[10000 + 1000 * ch + 1] = static_cast<std::uint16_t>(s * 10 + ch);
  store.RebuildLoopLists();
}

inline void DefineSampleStations(catalogue::StationStore& store) {
  DefineSampleStation(store, 1, "VRXASKK00GC");
  DefineSampleStation(store, 3, "VRXBHKN00GC");
  DefineSampleStation(store, 17, "VRXEMPT00G");
}

}  // namespace vrx::test
