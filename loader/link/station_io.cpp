/*
 * Links the station store to the line. WriteValue may call ReadVersion before it writes. Both pass
 * byte counts to LinkRead and LinkWrite: 8 bytes are four registers, 2 bytes are one.
 */
#include "loader/link/station_io.h"

#include <cstring>

#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_ids.h"
#include "loader/catalogue/text_table.h"
#include "loader/link/link.h"

namespace vrx::link {

using catalogue::kFirstHoldingRegister;
using catalogue::kStations;
using catalogue::StationRecord;
using catalogue::StationStore;

int ReadVersion(Link& link, StationStore& store, int station, std::uint16_t out[4]) {
  // Zeroed first, so every failure path, including an invalid station, hands back zeros.
  std::memset(out, 0, 4 * sizeof out[0]);
  if (station < 1 || station > kStations) return kRequestInvalid;
  StationRecord& rec = store.Record(station);
  // A cached version counts only when it is marked valid and its first cell is non-zero; otherwise
  // it is read again.
  if (rec.versionValid == 1 && rec.versionCode[0] != 0) {
    std::memcpy(out, rec.versionCode, sizeof rec.versionCode);
    return kLinkOk;
  }
  link.Clock().SleepMs(10);
  std::uint16_t words[4] = {};
  // The same classification the link addresses the station by.
  const int first = link.Surroundings().classification == catalogue::Classification::EthCom
                        ? kVersionRegisterEthCom
                        : kVersionRegister;
  const int r = LinkRead(link, station, 8, words, first);
  if (r == kLinkOk) {
    // Only a successful read fills the cache; a failure clears it, so the next call asks the
    // module again.
    std::memcpy(rec.versionCode, words, sizeof words);
    rec.versionValid = 1;
    std::memcpy(out, words, sizeof words);
  } else {
    rec.ForgetVersion();
  }
  return r;
}

int WriteValue(Link& link, StationStore& store, int station, int reg, std::uint16_t value) {
  if (reg < kFirstHoldingRegister) {
    if (platform::UserPort* port = link.Surroundings().port)
      port->Message(link.Surroundings().texts.GetText(text_id::kReadOnly), platform::Buttons::Ok,
                    platform::Icon::Information);
    return -1;
  }
  if (station < 1 || station > kStations) return -1;
  if (link.onlineFlag) {
    std::uint16_t version[4];
    // A version read that gives 1 marks this register unsupported for the station and ends the
    // write before any traffic.
    if (ReadVersion(link, store, station, version) == 1) {
      store.MarkUnsupported(station, reg, 1);
      return -1;
    }
  }
  if (store.CheckVersion(station, reg)) return -1;
  // Offline, the value goes to the store alone, with the store's own result.
  if (!link.onlineFlag) return store.StoreValue(station, reg, value);
  const std::uint16_t words[1] = {value};
  const int r = LinkWrite(link, station, 2, words, reg);
  // The store changes only after the module has taken the value, so a failed write leaves the old
  // value shown.
  if (r == kLinkOk) store.StoreValue(station, reg, value);
  return r;
}

}  // namespace vrx::link
