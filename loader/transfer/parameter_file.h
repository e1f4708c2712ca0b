#pragma once
// Parameter files: the 32 station records of stations 1..32, 50072 bytes
// each, 1,602,304 bytes with no header (layout in parameter_file_reader.h and
// station_store.h). The extension follows the module classification: 0 "dat",
// 1 "da2", 2 "da3", 3 "da4". This file holds the writing side, the Open and
// Save commands and their file dialogs; reading a given path is
// LoadParameterFile(store, path) in parameter_file_reader.h.
#include <cstdint>
#include <string>

#include "loader/catalogue/classification.h"
#include "loader/transfer/parameter_file_reader.h"
#include "platform/user_port.h"

namespace vrx::catalogue {
class StationStore;
class TextTable;
}  // namespace vrx::catalogue

namespace vrx::transfer {

// What the file dialogs offer for a module classification.
struct ParameterFileKind {
  std::string extension;        // "dat"
  std::string defaultName;      // "*.dat"
  platform::FileFilter filter;  // {"data", "*.dat"}
};
ParameterFileKind ParameterFileKindOf(catalogue::Classification classification);

// What the Open and Save commands work with.
struct FileCommandSurroundings {
  catalogue::StationStore& store;
  catalogue::Classification classification;  // the file kind the dialogs offer
  const catalogue::TextTable& texts;
  platform::UserPort* port;  // the file dialogs and messages; none: nothing is done
  std::string workDir;       // where the file dialogs start
};

// Copies stationExists (1..32) into each record's existsCopy and returns the
// file image of stations 1..32.
std::string ParameterFileImage(catalogue::StationStore& store);
// The same into out, whose memory is used again (an image is 1.6 MB: one
// that is made often is cheaper in a buffer that stays).
void ParameterFileImage(catalogue::StationStore& store, std::string& out);

struct ParameterFileSave {
  std::int64_t result = kFileCannotOpen;  // bytes written (kParameterFileSize), -1 or -2
  std::string message;                    // why it failed; empty on success
};

// Writes the file image to path, replacing an existing file atomically (new
// contents go to a temporary file in the same folder, are flushed and renamed
// over it): when the write fails the previous file is left as it was.
// -1 when the file cannot be created in that folder, -2 on a write error.
ParameterFileSave WriteParameterFile(catalogue::StationStore& store, const std::string& path);

// The save dialog and the write. Result: bytes written, -1 (cancelled, or the
// file cannot be created), -2 (write error). A failure (not a cancel) is told
// to the user with text 102. The process's current folder is the same
// afterwards whatever folder the user browsed to.
std::int64_t SaveParameterFile(const FileCommandSurroundings& env);

// The open dialog and the read into the store. Result: bytes read, -1
// (cancelled, or the file cannot be opened), -2 (read error), -3 (not the
// size of a parameter file). On any failure the store is left unchanged and,
// except for a cancel, text 102 is shown.
std::int64_t LoadParameterFile(const FileCommandSurroundings& env);

// Menu 32779 "Open (File->PC)": asks text 118 (OK saves a backup first; a
// cancelled backup continues, a failed one stops the command so that nothing
// is replaced without the backup the user asked for), loads a file and
// rebuilds the loop lists. Returns the load's result, or the backup's result
// when a failed backup stopped the command. The caller refreshes the views.
std::int64_t RunOpenFileCommand(const FileCommandSurroundings& env);

// Menu 32780 "Save (PC->File)".
std::int64_t RunSaveFileCommand(const FileCommandSurroundings& env);

}  // namespace vrx::transfer
