#pragma once
// A named block of shared memory: a file "<name>" of exactly the block size
// in the runtime folder, mapped MAP_SHARED. Creating never shrinks or grows a
// block that already exists with another size; it reports the mismatch
// (EINVAL). A new block appears at its full size, filled with zeros.
//
// Access: ReadWrite shares writes with every opener; ReadOnly maps PROT_READ
// (a write faults); CopyOnWrite may be written, but the writes stay in this
// process and never reach the file.
//
// A block of size 0 maps nothing: it is open with Size() 0 and a Data()
// pointer that is not null but must not be dereferenced.
#include <cstddef>
#include <string>

namespace vrx::platform {

class SharedBlock {
 public:
  enum class Access { ReadWrite, ReadOnly, CopyOnWrite };

  SharedBlock() = default;
  ~SharedBlock();
  SharedBlock(const SharedBlock&) = delete;
  SharedBlock& operator=(const SharedBlock&) = delete;
  SharedBlock(SharedBlock&& other) noexcept;
  SharedBlock& operator=(SharedBlock&& other) noexcept;

  // Creates the block or opens it when it exists (like creating a named
  // mapping). `existed` tells which. Returns 0 or an errno value.
  int Create(const std::string& runtimeDir, const std::string& name, std::size_t size,
             bool* existed = nullptr);
  // Opens an existing block; its size is the file's size. Returns 0, ENOENT
  // when no block of that name exists, or another errno value.
  int Open(const std::string& runtimeDir, const std::string& name, Access access);
  // Writes a whole block atomically from bytes (temp file + rename), so an
  // opener never sees half of it. Mappings made before keep the old bytes.
  // Returns 0 or an errno value.
  static int Publish(const std::string& runtimeDir, const std::string& name, const void* data,
                     std::size_t size);
  // Removes the block's file (existing mappings stay valid).
  static void Remove(const std::string& runtimeDir, const std::string& name);

  void Close();
  bool IsOpen() const { return data_ != nullptr; }
  void* Data() const { return data_; }
  std::size_t Size() const { return size_; }

 private:
  void* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace vrx::platform
