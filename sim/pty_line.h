#pragma once
// The simulator's end of the line: the master side of a pseudo-terminal.
// We keep a descriptor of the slave side open ourselves, so the terminal
// lives (and keeps its settings) while a master opens and closes it between
// transactions, and so we can see the speed the master set and whether it
// has read our last reply.
#include <cstddef>
#include <cstdint>
#include <string>

namespace vrx::sim {

class PtyLine {
 public:
  PtyLine() = default;
  ~PtyLine();
  PtyLine(const PtyLine&) = delete;
  PtyLine& operator=(const PtyLine&) = delete;

  // Opens a new pty, raw, at baud bit/s (19200 when 0). Returns false with
  // a message.
  bool Open(int baud, std::string& error);
  // Makes linkPath a symlink to the slave side (a stale symlink is
  // replaced, anything else is left alone and refused).
  bool Link(const std::string& linkPath, std::string& error);
  // Closes both sides: a master that has it open sees end of file and EIO.
  void Close();

  int MasterFd() const { return master_; }
  const std::string& SlavePath() const { return slavePath_; }
  // The speed the master set on its port, in bit/s (0 when unknown).
  int MasterBaud() const;
  // Bytes we wrote that the master has not read yet.
  std::size_t Unread() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::string linkPath_;
};

}  // namespace vrx::sim
