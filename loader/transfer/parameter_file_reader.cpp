/*
 * Loads the 32 station records of a parameter file into the station store. The path overloads read
 * the file, with one of them keeping the bytes, and turn open or read failures into negative codes
 * and a message. LoadParameterImage then checks the size before touching the store, copies each
 * record, and sets stationExists from each record's flag. It also clears the write marks,
 * unsupported marks and versions, and rebuilds the loop lists. Any failure therefore leaves the
 * store as it was.
 */
#include "loader/transfer/parameter_file_reader.h"

#include <cstring>

#include "loader/catalogue/station_store.h"
#include "platform/regular_file.h"

namespace vrx::transfer {

using catalogue::kStations;
using catalogue::StationRecord;

static_assert(kParameterFileSize == static_cast<std::int64_t>(kStations) * sizeof(StationRecord));

ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path) {
  std::string bytes;
  return LoadParameterFile(store, path, bytes);
}

ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path,
                                    std::string& bytes) {
  ParameterFileLoad out;
  // One byte more than a parameter file holds tells a longer file apart
  // without reading all of it.
  platform::ReadStep failed = platform::ReadStep::Open;
  if (const int e = platform::ReadRegularFile(
          path, bytes, static_cast<std::size_t>(kParameterFileSize) + 1, &failed)) {
    // failed names the step that went wrong, so a file that opened but could not be read gets its
    // own code.
    const bool opened = failed == platform::ReadStep::Read;
    out.result = opened ? kFileReadError : kFileCannotOpen;
    out.message =
        (opened ? "cannot read " : "cannot open ") + path + ": " + platform::FileErrorText(path, e);
    return out;
  }
  out = LoadParameterImage(store, bytes, path);
  // The caller keeps no bytes from a file that was rejected.
  if (out.result < 0) bytes.clear();
  return out;
}

ParameterFileLoad LoadParameterImage(catalogue::StationStore& store, std::string_view bytes,
                                     const std::string& name) {
  ParameterFileLoad out;
  if (bytes.size() != static_cast<std::size_t>(kParameterFileSize)) {
    out.result = kFileWrongSize;
    out.message = name + " is not a parameter file: it must hold exactly " +
                  std::to_string(kParameterFileSize) + " bytes (32 station records), it holds " +
                  (bytes.size() > static_cast<std::size_t>(kParameterFileSize)
                       ? std::string("more")
                       : std::to_string(bytes.size()));
    return out;
  }

  for (int s = 1; s <= kStations; ++s) {
    StationRecord& rec = store.Record(s);
    std::memcpy(&rec, bytes.data() + static_cast<std::size_t>(s - 1) * sizeof(StationRecord),
                sizeof(StationRecord));
    store.stationExists[s] = rec.existsCopy != 0 ? 1 : 0;
  }
  store.ClearWriteMarks();
  store.ClearUnsupported();
  for (int s = 1; s <= kStations; ++s) store.Record(s).ForgetVersion();
  // Runs after every record and flag is in place, since the lists are built from them.
  store.RebuildLoopLists();
  out.result = kParameterFileSize;
  return out;
}

}  // namespace vrx::transfer
