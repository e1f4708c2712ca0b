/*
 * Polls the modules for the status monitor. PollModules takes the port lock, opening the port if
 * nobody has, and runs PollSlot for each chosen station and, in the controller system, for
 * addresses 64 and 128. PollSlot reads the model code, then the version, then the status
 * registers, and picks a picture from the fourth model-code cell. Bars and PositionOfBar lay out
 * the slots that got a picture, and StatusLabel and ModelCodeText turn the cells into text.
 * transferBusy is set for the whole poll, so BusyCheck refuses other operations meanwhile.
 */
#include "loader/monitor/module_status.h"

#include <algorithm>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/serial_port.h"
#include "loader/link/station_io.h"

namespace vrx::monitor {

using catalogue::SpecialRegs;

const std::array<const char*, kPictureCount>& StatusPictureFiles() {
  static const std::array<const char*, kPictureCount> files = {
      "BMP/BMP-InfCONT4.bmp", "BMP/BMP-InfEVNT.bmp",  "BMP/BMP-InfCONT2.bmp",
      "BMP/BMP-InfANALG.bmp", "BMP/BMP-InfCCLNK.bmp", "BMP/BMP-InfENZN.bmp",
      "BMP/BMP-InfANA_N.bmp", "BMP/BMP-InfANA_T.bmp", "BMP/BMP-InfERRkk.bmp",
      "BMP/BMP-InfPROFI.bmp",
  };
  return files;
}

// The indexes follow the order of StatusPictureFiles. A cleared model code (cell 0) and any
// unknown letter fall to kErrorPicture.
int PictureOfKind(char kind) {
  switch (kind) {
    case 'A': return 0;
    case 'E': return 1;
    case 'B': return 2;
    case 'V': return 3;
    case 'C': return 4;
    case 'P': return 5;
    case 'N': return 6;
    case 'T': return 7;
    default: return kErrorPicture;
  }
}

// Slot 64 comes first, then the stations, then slot 128. Slots without a bar are removed, so the
// bars that remain have no gaps.
std::vector<int> ModuleStatus::Bars() const {
  std::vector<int> order;
  order.push_back(kSlot64);
  for (int s = 0; s < kStationSlots; ++s) order.push_back(s);
  order.push_back(kSlot128);
  std::erase_if(order, [this](int slot) { return modules[slot].picture == kNoBar; });
  return order;
}

// k counts bars in the order Bars gives, so the positions fill each row before starting the next.
BarPosition PositionOfBar(int k) {
  return BarPosition{k / kBarsPerRow, k % kBarsPerRow};
}

namespace {

// The byte a cell holds as a character; a cleared cell gives none.
void AppendCell(std::string& out, std::uint16_t cell) {
  // Only the low byte of a cell counts; the high byte is ignored.
  const auto c = static_cast<unsigned char>(cell & 0xFF);
  if (c != 0) out.push_back(static_cast<char>(c));
}

}  // namespace

std::string StatusLabel(const ModuleSlot& slot) {
  std::string out;
  // The label has three lines: cells 4 to 7, then " -" and cells 8 onwards, then the first seven
  // status cells.
  for (int i = 4; i < 8; ++i) AppendCell(out, slot.modelCode[i]);
  out += "\n -";
  for (int i = 8; i < kModelCodeCells; ++i) AppendCell(out, slot.modelCode[i]);
  out += "\n";
  for (int i = 0; i < 7; ++i) AppendCell(out, slot.status[i]);
  return out;
}

std::string ModelCodeText(const ModuleSlot& slot) {
  std::string out;
  for (std::uint16_t cell : slot.modelCode) {
    const auto c = static_cast<unsigned char>(cell & 0xFF);
    // Stops at the first cleared cell, and non-printable bytes become '?'. For example, cells 'A',
    // 'B', ' ', ' ', 0 give "AB" once the trailing spaces are cut.
    if (c == 0) break;
    out.push_back(c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?');
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

int ReadModuleStatus(link::Link& link, const catalogue::Catalogue& catalogue, int address,
                     std::array<std::uint16_t, kStatusRegisterCount>& out) {
  const int reg = catalogue.specialRegs.Reg(SpecialRegs::StatusRegister, 0);
  // A register of 0 means the catalogue names no status register, so the request is refused
  // without traffic.
  const int r = reg == 0 ? link::kRequestInvalid
                         : link::LinkRead(link, address, 2 * kStatusRegisterCount, out, reg);
  // Zeroed on failure, so stale status cells are never shown for a module that did not answer.
  if (r != link::kLinkOk) out.fill(0);
  return r;
}

namespace {

// The identity of a module: its model code, then its firmware version (as
// the transfers read it). Only stations 1..32 keep the version.
int ReadIdentity(link::Link& link, catalogue::StationStore& store,
                 const catalogue::Catalogue& catalogue, int address,
                 std::array<std::uint16_t, kModelCodeCells>& out) {
  link.Clock().SleepMs(10);
  const int reg = catalogue.specialRegs.Reg(SpecialRegs::ModelCodeRegister, 0);
  const int r = reg == 0 ? link::kRequestInvalid
                         : link::LinkRead(link, address, 2 * kModelCodeCells, out, reg);
  if (r != link::kLinkOk) {
    out.fill(0);
    return r;
  }
  std::uint16_t version[4] = {};
  // Stations 1 to 32 go through ReadVersion, which caches the version in the store. Addresses 64
  // and 128 are read directly, and only the result is kept.
  if (address >= 1 && address <= catalogue::kStations)
    return link::ReadVersion(link, store, address, version);
  link.Clock().SleepMs(10);
  const int first = link.Surroundings().classification == catalogue::Classification::EthCom
                        ? link::kVersionRegisterEthCom
                        : link::kVersionRegister;
  return link::LinkRead(link, address, 8, version, first);
}

void PollSlot(link::Link& link, catalogue::StationStore& store,
              const catalogue::Catalogue& catalogue, ModuleSlot& slot, bool barWhenSilent) {
  slot.answered = false;
  if (ReadIdentity(link, store, catalogue, slot.address, slot.modelCode) != link::kLinkOk) {
    slot.modelCode.fill(0);
    slot.status.fill(0);
    // A chosen station that is silent shows the error picture, while a silent 64 or 128 gets no
    // bar.
    slot.picture = barWhenSilent ? kErrorPicture : kNoBar;
    return;
  }
  // The picture is set from the model code before the status read. If that read fails, the picture
  // is replaced, but the model code stays.
  slot.picture = PictureOfKind(static_cast<char>(slot.modelCode[3] & 0xFF));
  if (ReadModuleStatus(link, catalogue, slot.address, slot.status) != link::kLinkOk) {
    slot.picture = barWhenSilent ? kErrorPicture : kNoBar;
    return;
  }
  slot.answered = true;
}

}  // namespace

ModuleStatus PollModules(link::Link& link, catalogue::StationStore& store,
                         const catalogue::Catalogue& catalogue,
                         const std::array<bool, 33>& stations) {
  ModuleStatus status;
  // Slot s holds station s + 1.
  for (int s = 0; s < kStationSlots; ++s) status.modules[s].address = s + 1;
  status.modules[kSlot64].address = 64;
  status.modules[kSlot128].address = 128;

  auto& words = link.words;
  words.transferBusy = 1;
  {
    link::ComHandleGuard lock(link);
    // true only when this call opens the port, so only then does it close it again.
    const bool opened = link.portHandle == nullptr;
    if (opened && link::OpenLinkPort(link) != 0) {
      status.result = -1;
    } else {
      for (int s = 1; s <= catalogue::kStations; ++s)
        if (stations[s]) PollSlot(link, store, catalogue, status.modules[s - 1], true);
      if (catalogue.classification == catalogue::Classification::ControllerSystem) {
        PollSlot(link, store, catalogue, status.modules[kSlot64], false);
        PollSlot(link, store, catalogue, status.modules[kSlot128], false);
      }
      // A port someone else opened stays theirs.
      if (opened) link::ClosePort(link);
    }
  }
  // Reset even after a failed open. This also clears the error words, so an error left by an
  // earlier transfer is gone after a poll.
  words.transferBusy = 0;
  words.transferState = link::TransferState::Idle;
  words.transferError.runningError = 0;
  words.transferError.lastError = 0;
  return status;
}

}  // namespace vrx::monitor
