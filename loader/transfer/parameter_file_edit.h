#pragma once
// A parameter file edited in place. Loading a file into the store clears its
// write marks and firmware versions (an opened set is read from the modules
// again), but an edit of the file itself must keep them, and every other byte
// it does not change. So the bytes read are kept beside the store: an edit is
// made in the store (where the loader's checks apply) and then put into the
// kept records, or made on the kept records directly, and what is written
// back is the file as it was with only those changes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "loader/catalogue/station_store.h"
#include "loader/transfer/parameter_file_reader.h"

namespace vrx::transfer {

// One register word an edit changed.
struct RegisterChange {
  int station = 0;
  int reg = 0;  // the register number: 30000 + its index in the register image
  std::uint16_t oldValue = 0;
  std::uint16_t newValue = 0;
  bool operator==(const RegisterChange&) const = default;
};

// The registers of the station whose words differ between two register
// images (kRegisterCount words each), in register order.
std::vector<RegisterChange> ChangedRegisters(int station, std::span<const std::uint16_t> before,
                                             std::span<const std::uint16_t> after);

class ParameterFileEdit {
 public:
  // Loads path into store as LoadParameterFile does and keeps the bytes read.
  // On a failure the store and this edit are left as they were.
  ParameterFileLoad Load(catalogue::StationStore& store, const std::string& path);

  // The record of station 1..32 as the file will hold it.
  catalogue::StationRecord& Record(int station);
  const catalogue::StationRecord& Record(int station) const;

  // Puts what was edited in the store since Load into the records: each
  // register word that differs from the record's, and each write mark the
  // store holds (the load cleared them all, so every mark there is the
  // edit's). Nothing else of the store is taken: its cleared versions and
  // marks leave the file's as they are. Returns the words changed, by
  // station and register.
  std::vector<RegisterChange> TakeStoreEdits(const catalogue::StationStore& store);

  // The file as the records now hold it.
  std::string Bytes() const;
  // Whether that differs from the file as it was read.
  bool Changed() const { return Bytes() != original_; }

  // Replaces the file at path with Bytes() atomically. 0, or an errno value
  // (platform::FileErrorText says it in words); nothing is written then.
  int Write(const std::string& path) const;

 private:
  std::string original_;
  std::vector<catalogue::StationRecord> records_;  // station s at s - 1
};

}  // namespace vrx::transfer
