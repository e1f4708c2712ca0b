#pragma once
// Loading a parameter file into the station store: the 32 station records of
// stations 1..32 exactly as they lie in memory, 50072 bytes each, with the
// station's defined flag in the first 4 bytes of each record.
#include <cstdint>
#include <string>
#include <string_view>

namespace vrx::catalogue {
class StationStore;
}

namespace vrx::transfer {

inline constexpr std::int64_t kParameterFileSize = 32 * 50072;  // 1,602,304

// Results of LoadParameterFile besides the bytes read.
inline constexpr std::int64_t kFileCannotOpen = -1;
inline constexpr std::int64_t kFileReadError = -2;
inline constexpr std::int64_t kFileWrongSize = -3;

struct ParameterFileLoad {
  std::int64_t result = kFileCannotOpen;  // bytes read (kParameterFileSize) or a negative code
  std::string message;                    // why it failed; empty on success
};

// Reads the file whole and, only when it is exactly kParameterFileSize bytes,
// replaces the records of stations 1..32; sets stationExists from each
// record's first 4 bytes (non-zero = defined); clears write marks, sheet cell
// states, unsupported marks and every station's version (so it is read again
// from the module); rebuilds the loop lists. A file that cannot be opened or
// read, or has any other size, leaves the store unchanged.
ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path);

// The same, keeping the bytes read in bytes (empty when the load failed):
// what was loaded and what was kept come from one read of the file.
ParameterFileLoad LoadParameterFile(catalogue::StationStore& store, const std::string& path,
                                    std::string& bytes);
// The same for a file's bytes already read: kParameterFileSize bytes load,
// any other size is kFileWrongSize (name is the file the message names).
ParameterFileLoad LoadParameterImage(catalogue::StationStore& store, std::string_view bytes,
                                     const std::string& name);

}  // namespace vrx::transfer
