#include "viewer/core/name_table.h"

#include <string_view>

#include "common/text_table_format.h"
#include "platform/regular_file.h"
#include "platform/shared_block.h"

namespace vrx::viewer {

void NameTable::Parse(std::string bytes) {
  bytes_ = std::move(bytes);
  rows_.fill({0, 0});
  loaded_ = true;
  std::string_view view(bytes_);
  std::size_t pos = 0;
  auto find = [&](int n) {
    TextRowMatch m = FindTextRow(view, pos, n);
    if (!m.found) return;
    rows_[n] = {m.begin, m.end};
    pos = m.next;
  };
  for (int n = 1; n <= 99; ++n) find(n);
  for (int n = 100; n < kRows; ++n) find(n);
}

std::string NameTable::Text(int n) const {
  if (n < 1 || n >= kRows) return {};
  const Ref& r = rows_[n];
  return bytes_.substr(r.first, r.second - r.first);
}

namespace {

bool ReadWholeFile(const std::string& path, std::string& out) {
  return platform::ReadRegularFile(path, out) == 0;
}

}  // namespace

NameTable::Source NameTable::Load(const std::string& runtimeDir, const std::string& filePath,
                                  platform::NamedLock& appLock) {
  std::string bytes;
  bool another = false;
  // Like a mutex created initially owned: ours when it is free; when
  // another viewer has it, it stays theirs.
  if (!runtimeDir.empty() && appLock.Open(runtimeDir, kAppLockName) == 0)
    another = !appLock.TryLock();
  if (another) {
    platform::SharedBlock block;
    if (block.Open(runtimeDir, kNameTableFile, platform::SharedBlock::Access::ReadOnly) == 0) {
      bytes.assign(static_cast<const char*>(block.Data()), block.Size());
      Parse(std::move(bytes));
      return Source::SharedCopy;
    }
    // The first viewer found no table to share; the file may be there now.
  }
  if (!ReadWholeFile(filePath, bytes)) {
    // A copy left by an earlier session must not reach later viewers.
    if (!another && !runtimeDir.empty()) platform::SharedBlock::Remove(runtimeDir, kNameTableFile);
    Parse({});
    loaded_ = false;
    return Source::None;
  }
  if (!another && !runtimeDir.empty())
    platform::SharedBlock::Publish(runtimeDir, kNameTableFile, bytes.data(), bytes.size());
  Parse(std::move(bytes));
  return Source::File;
}

}  // namespace vrx::viewer
