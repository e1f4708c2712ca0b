#pragma once
// The viewer's end of a shared trend buffer: opened (created when no loader
// made it yet) once at start, copied into a snapshot at every repaint, and
// at close marked as no longer shown.
#include <string>

#include "platform/shared_block.h"
#include "viewer/core/trend_snapshot.h"

namespace vrx::viewer {

class TrendSource {
 public:
  TrendSource() = default;
  ~TrendSource();
  TrendSource(const TrendSource&) = delete;
  TrendSource& operator=(const TrendSource&) = delete;

  // Creates or opens the block of that name, read-write at its full size.
  // A block of another size is not ours and is refused. Returns 0 or an
  // errno value.
  int Open(const std::string& runtimeDir, const std::string& name);
  bool IsOpen() const { return block_.IsOpen(); }
  // Whether the block was made by Open (no loader had created it).
  bool Created() const { return created_; }

  // Copies the block as it is now; the writer takes no notice of readers.
  // A block that another program cut short under the mapping reads as all
  // zero (false) instead of ending the viewer.
  bool Read(TrendSnapshot& snap) const;

  // Says the window is gone (viewerOpen = 0) and unmaps the block. The only
  // word the viewer ever writes.
  void Close();

 private:
  platform::SharedBlock block_;
  bool created_ = false;
};

}  // namespace vrx::viewer
