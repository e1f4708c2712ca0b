/*
 * Runs copy-channel, copy-station and move-station on a FileImage, which lays the parameter file's
 * bytes over station records. LoadFile takes the edit lock and loads the file into the store for
 * the loader's checks. It then reads the bytes again and compares them with the store station by
 * station. Each command checks against the store, changes the records, and Write writes them
 * atomically over the file or to --out. The image holds the lock until the command returns.
 */
#include "cli/copy_command.h"

#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_files.h"
#include "common/codepage.h"
#include "loader/catalogue/station_store.h"
#include "loader/catalogue/text_table.h"
#include "loader/core/loader_context.h"
#include "loader/transfer/parameter_file_reader.h"
#include "loader/utility/station_copy.h"
#include "platform/atomic_file.h"
#include "platform/regular_file.h"

namespace vrx::cli {

namespace {

using catalogue::StationRecord;
using core::LoaderContext;
using utility::CopyCheck;

int Refused(const std::string& what) {
  std::cerr << "vrxctl: " << what << "\n";
  return 1;
}

// The file's bytes as records, station s at index s - 1.
struct FileImage {
  platform::FileEditLock lock;
  std::string original;
  std::vector<StationRecord> records;
  // Station numbers start at 1, so station 1 is records[0].
  StationRecord& operator[](int station) { return records[static_cast<std::size_t>(station - 1)]; }
  std::string Bytes() const {
    std::string bytes(original.size(), '\0');
    // This takes as many bytes as the file had, from the records in their current state.
    std::memcpy(bytes.data(), records.data(), bytes.size());
    return bytes;
  }
};

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  return platform::ReadRegularFile(path, bytes) == 0;
}

// Loads the file into the store (for the checks, as File > Open loads it)
// and keeps its bytes untouched beside it; 0 or 1 (said). The edit lock is
// taken first and held, with the image, until the file is written.
int LoadFile(LoaderContext& ctx, const Options& o, const std::string& path, FileImage& image) {
  // The file is locked before its first read, so another edit cannot replace it between the load
  // and the write.
  if (LockForEdit(o, path, ctx.paths.runtimeDir, *ctx.clock, image.lock) != 0) return 1;
  const auto load = transfer::LoadParameterFile(ctx.store, path);
  if (load.result < 0) return Refused(load.message);
  // This is a second read; a failed read, or a size other than kParameterFileSize, counts as a
  // changed file.
  if (!ReadWholeFile(path, image.original) ||
      image.original.size() != static_cast<std::size_t>(transfer::kParameterFileSize))
    return Refused(path + " changed while it was read; nothing was written");
  image.records.resize(catalogue::kStations);
  std::memcpy(image.records.data(), image.original.data(), image.original.size());
  // A file replaced in between would mix two sets.
  for (int s = 1; s <= catalogue::kStations; ++s) {
    const StationRecord& loaded = ctx.store.Record(s);
    // Each station's model code and existence flag in the bytes must match what the load put into
    // the store.
    if (std::memcmp(image[s].modelCode, loaded.modelCode, sizeof loaded.modelCode) != 0 ||
        (image[s].existsCopy != 0) != (ctx.store.stationExists[s] != 0))
      return Refused(path + " changed while it was read; nothing was written");
  }
  return 0;
}

// The refusal in the loader's words where it has them, then plainly.
int Refuse(const LoaderContext& ctx, CopyCheck check) {
  std::string message;
  // With a text number, the message is "TEXT (reason)", with TEXT converted from the language's
  // code page to UTF-8; with 0, the message is the reason alone.
  if (const int text = utility::CheckText(check))
    message =
        ToUtf8(ctx.textTable.GetText(text), CodePageOfLanguage(ctx.comSettings.language)) + " (";
  message += utility::CheckReason(check);
  if (utility::CheckText(check)) message += ")";
  return Refused(message + "; nothing was written");
}

int Write(const Options& o, const std::string& file, const FileImage& image) {
  const std::string bytes = image.Bytes();
  const std::string out = o.out.empty() ? file : o.out;
  // Unchanged bytes are not written unless --out is given; with --out they are written even when
  // unchanged.
  if (bytes == image.original && o.out.empty()) return 0;
  if (const int e = platform::WriteFileAtomically(out, bytes))
    return Refused("cannot write " + out + ": " + platform::FileErrorText(out, e));
  return 0;
}

// The numbers of the command line; nullopt after the usage error.
std::optional<std::vector<int>> Numbers(const Options& o, std::size_t count, const char* usage,
                                        const std::vector<std::pair<long, long>>& ranges,
                                        const std::vector<const char*>& names, int& status) {
  // words[0] is the command and words[1] is FILE.dat, so move-station, with a count of 2, needs
  // exactly 4 words.
  if (o.words.size() != count + 2) {
    status = UsageError(usage);
    return std::nullopt;
  }
  std::vector<int> n;
  for (std::size_t i = 0; i < count; ++i) {
    const auto v = Number(o.words[i + 2], ranges[i].first, ranges[i].second);
    // A number that Number rejects is reported with its range, as in "STATION must be 1..32, not
    // 40", and parsing stops at the first bad number.
    if (!v) {
      status = UsageError(std::string(names[i]) + " must be " + std::to_string(ranges[i].first) +
                          ".." + std::to_string(ranges[i].second) + ", not " + o.words[i + 2]);
      return std::nullopt;
    }
    n.push_back(static_cast<int>(*v));
  }
  return n;
}

bool ControllerSystem(const LoaderContext& ctx) {
  return ctx.store.classification() == catalogue::Classification::ControllerSystem;
}

constexpr const char* kOnlyController =
    "station copies and moves are made in the controller system only (--classification 0); "
    "nothing was written";

}  // namespace

int RunCopyChannel(LoaderContext& ctx, const Options& o) {
  int status = 0;
  const auto n =
      Numbers(o, 4, "copy-channel needs FILE.dat STATION FROM FIRST LAST",
              {{1, 32}, {1, 4}, {1, 4}, {1, 4}}, {"STATION", "FROM", "FIRST", "LAST"}, status);
  if (!n) return status;
  // The command is refused here, before the file is locked or read.
  if (!ControllerSystem(ctx)) return Refused(kOnlyController);
  FileImage image;
  if (LoadFile(ctx, o, o.words[1], image) != 0) return 1;
  const int station = (*n)[0], from = (*n)[1], first = (*n)[2], last = (*n)[3];
  const CopyCheck check = utility::CheckChannelCopy(ctx.store, station, from, first, last);
  if (check != CopyCheck::Ok) return Refuse(ctx, check);
  // The check passed against the store; the copy changes only the image's record for the station.
  for (int t = first; t <= last; ++t) utility::CopyChannelBlock(image[station], from, t);
  return Write(o, o.words[1], image);
}

int RunCopyStation(LoaderContext& ctx, const Options& o) {
  int status = 0;
  const auto n = Numbers(o, 3, "copy-station needs FILE.dat FROM FIRST LAST",
                         {{1, 32}, {1, 32}, {1, 32}}, {"FROM", "FIRST", "LAST"}, status);
  if (!n) return status;
  if (!ControllerSystem(ctx)) return Refused(kOnlyController);
  FileImage image;
  if (LoadFile(ctx, o, o.words[1], image) != 0) return 1;
  const int from = (*n)[0], first = (*n)[1], last = (*n)[2];
  const CopyCheck check = utility::CheckStationCopy(ctx.store, from, first, last);
  if (check != CopyCheck::Ok) return Refuse(ctx, check);
  // The source's values as they were, also when it lies in the range.
  const StationRecord source = image[from];
  // Each station first..last gets the source's holding values, taken from the copy made above.
  for (int s = first; s <= last; ++s) utility::CopyHoldingValues(source, image[s]);
  return Write(o, o.words[1], image);
}

int RunMoveStation(LoaderContext& ctx, const Options& o) {
  int status = 0;
  const auto n = Numbers(o, 2, "move-station needs FILE.dat FROM TO", {{1, 32}, {1, 32}},
                         {"FROM", "TO"}, status);
  if (!n) return status;
  if (!ControllerSystem(ctx)) return Refused(kOnlyController);
  const int from = (*n)[0], to = (*n)[1];
  // The loader's move stops here without a word; a script is told.
  if (from == to)
    return Refused("FROM and TO are both station " + std::to_string(from) +
                   ": nothing to move; nothing was written");
  FileImage image;
  if (LoadFile(ctx, o, o.words[1], image) != 0) return 1;
  // The move is checked against the store, and then the image's records for from and to are passed
  // to MoveRecord.
  const CopyCheck check = utility::CheckMove(ctx.store, from, to);
  if (check != CopyCheck::Ok) return Refuse(ctx, check);
  utility::MoveRecord(image[from], image[to]);
  return Write(o, o.words[1], image);
}

}  // namespace vrx::cli
