#include "loader/transfer/parameter_file_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "loader/catalogue/station_store.h"

namespace vrx::transfer {

using catalogue::kStations;
using catalogue::StationRecord;

static_assert(kParameterFileSize == static_cast<std::int64_t>(kStations) * sizeof(StationRecord));

namespace {
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path) {
  ParameterFileLoad out;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    out.result = kFileCannotOpen;
    out.message = "cannot open " + path + ": " + std::strerror(errno);
    return out;
  }
  // One byte more than a parameter file holds tells a longer file apart
  // without reading all of it.
  std::vector<unsigned char> bytes(static_cast<std::size_t>(kParameterFileSize) + 1);
  std::size_t got = 0;
  while (got < bytes.size()) {
    const std::size_t n = std::fread(bytes.data() + got, 1, bytes.size() - got, file.get());
    got += n;
    if (n == 0) break;
  }
  if (std::ferror(file.get())) {
    out.result = kFileReadError;
    out.message = "cannot read " + path + ": " + std::strerror(errno);
    return out;
  }
  return LoadParameterImage(
      store, std::string_view(reinterpret_cast<const char*>(bytes.data()), got), path);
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
