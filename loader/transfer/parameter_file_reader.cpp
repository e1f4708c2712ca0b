#include "loader/transfer/parameter_file_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "loader/catalogue/station_store.h"
#include "platform/regular_file.h"

namespace vrx::transfer {

using catalogue::kStations;
using catalogue::StationRecord;

static_assert(kParameterFileSize == static_cast<std::int64_t>(kStations) * sizeof(StationRecord));

ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path) {
  ParameterFileLoad out;
  const int fd = platform::OpenRegularFile(path);
  if (fd < 0) {
    const int e = errno;
    out.result = kFileCannotOpen;
    out.message = "cannot open " + path + ": " + platform::FileErrorText(path, e);
    return out;
  }
  // One byte more than a parameter file holds tells a longer file apart
  // without reading all of it.
  std::string bytes;
  const int e = platform::ReadUpTo(fd, bytes, static_cast<std::size_t>(kParameterFileSize) + 1);
  ::close(fd);
  if (e != 0) {
    out.result = kFileReadError;
    out.message = "cannot read " + path + ": " + platform::FileErrorText(path, e);
    return out;
  }
  return LoadParameterImage(store, bytes, path);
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
  store.RebuildLoopLists();
  out.result = kParameterFileSize;
  return out;
}

}  // namespace vrx::transfer
