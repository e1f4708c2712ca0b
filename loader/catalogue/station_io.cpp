/*
 * Reads a station's firmware version over the link and caches it in the station's store record.
 * Writes one holding register either straight into the store when offline, or to the module first
 * and then into the store.
 */
#include "loader/catalogue/station_io.h"

#include <cstring>

#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/shell/loader_context.h"

namespace vrx::catalogue {

int ReadVersion(shell::LoaderContext& ctx, StationStore& store, int station, std::uint16_t out[4]) {
  std::memset(out, 0, 4 * sizeof out[0]);
  if (station < 1 || station > kStations) return link::kRequestInvalid;
  StationRecord& rec = store.Record(station);
  // A cached version is used only when it is marked valid and its first word is nonzero.
  if (rec.versionValid == 1 && rec.versionCode[0] != 0) {
    std::memcpy(out, rec.versionCode, sizeof rec.versionCode);
    return link::kLinkOk;
  }
  ctx.clock->SleepMs(10);
  std::uint16_t words[4] = {};
  // The same classification the link addresses the station by.
  const int first = ctx.classification == 3 ? kVersionRegisterEthCom : kVersionRegister;
  const int r = link::LinkRead(ctx, station, 8, words, first);
  if (r == link::kLinkOk) {
    std::memcpy(rec.versionCode, words, sizeof words);
    rec.versionValid = 1;
    std::memcpy(out, words, sizeof words);
  } else {
    // A failed read clears the cache so that the next call asks the module again.
    rec.ForgetVersion();
  }
  return r;
}

int WriteValue(shell::LoaderContext& ctx, StationStore& store, int station, int reg,
               std::uint16_t value) {
  // Registers below 40000 are input registers and cannot be written; the user is told only when a
  // port is present.
  if (reg < kFirstHoldingRegister) {
    if (ctx.port)
      ctx.port->Message(ctx.GetText(115), platform::Buttons::Ok, platform::Icon::Information);
    return -1;
  }
  if (station < 1 || station > kStations) return -1;
  if (ctx.onlineFlag) {
    std::uint16_t version[4];
    if (ReadVersion(ctx, store, station, version) == 1) {
      store.MarkUnsupported(station - 1, reg, 1);
      return -1;
    }
  }
  if (store.CheckVersion(station - 1, reg)) return -1;
  // Offline, the value goes into the store alone and no link traffic happens.
  if (!ctx.onlineFlag) return store.StoreValue(station, reg, value);
  const std::uint16_t words[1] = {value};
  const int r = link::LinkWrite(ctx, station, 2, words, reg);
  // The store is updated only after the module accepted the write, so a failed transfer leaves the
  // old value in the image.
  if (r == link::kLinkOk) store.StoreValue(station, reg, value);
  return r;
}

}  // namespace vrx::catalogue
