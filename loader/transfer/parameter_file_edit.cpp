/*
 * Keeps a parameter file's bytes as 32 station records beside the store, so an edit can be written
 * back without losing what loading into the store clears. Load reads the file once through
 * LoadParameterFile and keeps both the raw bytes and aligned record copies. TakeStoreEdits moves
 * changed register words and set write marks from the store into those records. Bytes serialises
 * the records, Changed compares them with the bytes read, and Write stores them. Records exist
 * only after a successful Load.
 */
#include "loader/transfer/parameter_file_edit.h"

#include <algorithm>
#include <cstring>

#include "platform/atomic_file.h"

namespace vrx::transfer {

using catalogue::StationRecord;

std::vector<RegisterChange> ChangedRegisters(int station, std::span<const std::uint16_t> before,
                                             std::span<const std::uint16_t> after) {
  std::vector<RegisterChange> changes;
  // Only words present in both spans are compared; a word at index 5 that differs becomes register
  // kFirstInputRegister + 5.
  const std::size_t count = std::min(before.size(), after.size());
  for (std::size_t i = 0; i < count; ++i)
    if (before[i] != after[i])
      changes.push_back(
          {station, catalogue::kFirstInputRegister + static_cast<int>(i), before[i], after[i]});
  return changes;
}

ParameterFileLoad ParameterFileEdit::Load(catalogue::StationStore& store, const std::string& path) {
  std::string bytes;
  const ParameterFileLoad load = LoadParameterFile(store, path, bytes);
  if (load.result < 0) return load;
  original_ = std::move(bytes);
  // Copied into records (not viewed in place) for their alignment.
  records_.resize(catalogue::kStations);
  // A successful load is exactly kParameterFileSize bytes, which the reader's static_assert ties
  // to kStations records, so this fills records_ exactly.
  std::memcpy(records_.data(), original_.data(), original_.size());
  return load;
}

StationRecord& ParameterFileEdit::Record(int station) {
  // at() throws std::out_of_range for a station outside 1..32, and for any station before a
  // successful Load, while records_ is still empty.
  return records_.at(static_cast<std::size_t>(station - 1));
}

const StationRecord& ParameterFileEdit::Record(int station) const {
  return records_.at(static_cast<std::size_t>(station - 1));
}

std::vector<RegisterChange> ParameterFileEdit::TakeStoreEdits(
    const catalogue::StationStore& store) {
  std::vector<RegisterChange> changes;
  // Before a successful Load there are no records, so nothing is taken and the result is empty.
  for (int s = 1; s <= catalogue::kStations && !records_.empty(); ++s) {
    StationRecord& record = Record(s);
    const StationRecord& edited = store.Record(s);
    for (const RegisterChange& c :
         ChangedRegisters(s, record.registerImage, edited.registerImage)) {
      // Subtracting the first input register turns the change's register number back into its
      // index in the image.
      record.registerImage[c.reg - catalogue::kFirstInputRegister] = c.newValue;
      changes.push_back(c);
    }
    // A mark the store holds as kMarkNone leaves the file's mark as it was.
    for (int i = 0; i < catalogue::kHoldingCount; ++i)
      if (edited.writeMarks[i] != catalogue::kMarkNone) record.writeMarks[i] = edited.writeMarks[i];
  }
  return changes;
}

std::string ParameterFileEdit::Bytes() const {
  std::string bytes(records_.size() * sizeof(StationRecord), '\0');
  std::memcpy(bytes.data(), records_.data(), bytes.size());
  return bytes;
}

int ParameterFileEdit::Write(const std::string& path) const {
  return platform::WriteFileAtomically(path, Bytes());
}

}  // namespace vrx::transfer
