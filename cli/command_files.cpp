/*
 * Collects, for each command line, the files the command reads and the files it writes, so that
 * OverwrittenInput can refuse a line whose output is one of its own inputs before anything runs.
 * FilesOf fills the lists only for list and trend; every other command gets empty lists, and
 * OverwrittenInput then returns empty. LockForEdit takes the edit lock of an edited file and of
 * its --out.
 */
#include "cli/command_files.h"

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vrx::cli {

CommandFiles FilesOf(const Options& o, const std::string& trendLog) {
  CommandFiles files;
  const std::string& command = o.words.empty() ? std::string() : o.words[0];
  if (command == "list") {
    if (o.words.size() > 1) files.reads.push_back({"the parameter file", o.words[1]});
    if (!o.pdf.empty()) files.writes.push_back({"--pdf", o.pdf});
  } else if (command == "trend") {
    if (!o.file.empty()) files.reads.push_back({"--file", o.file});
    // A trend always writes its log, whether or not --file is given.
    files.writes.push_back({"the trend log", trendLog});
  }
  // read, write, status, get, diff and download write no file; upload and
  // init read none; the edits write the file they read by design.
  return files;
}

std::string OverwrittenInput(const std::string& command, const CommandFiles& files) {
  // Each written file is compared with each read one, and the first matching pair decides the
  // message; with no match the result is empty.
  for (const CommandFile& out : files.writes)
    for (const CommandFile& in : files.reads)
      if (platform::SameExistingFile(out.path, in.path))
        return out.role + " " + out.path + " is " + in.role + " " + in.path + ", which " + command +
               " reads; it would be overwritten: name another file";
  return {};
}

int LockForEdit(const Options& o, const std::string& file, const std::string& runtimeDir,
                platform::Clock& clock, platform::FileEditLock& lock) {
  const int seconds = o.lockWait.value_or(kDefaultLockWaitSeconds);
  std::vector<std::string> paths{file};
  if (!o.out.empty()) paths.push_back(o.out);
  // Seconds become milliseconds, so the default of 10 waits 10000 ms.
  const int e = lock.Acquire(runtimeDir, paths, clock, static_cast<std::uint32_t>(seconds) * 1000u);
  if (e == 0) return 0;
  if (e == ETIMEDOUT)
    std::cerr << "vrxctl: another edit of " << lock.Busy() << " is still running after " << seconds
              << " s (--lock-wait); nothing was written\n";
  else
    std::cerr << "vrxctl: cannot lock " << file << " for the edit: " << std::strerror(e)
              << "; nothing was written\n";
  return 1;
}

}  // namespace vrx::cli
