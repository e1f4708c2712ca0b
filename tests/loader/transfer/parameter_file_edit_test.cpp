/*
 * Tests ParameterFileEdit, which loads a parameter file into a station store while keeping the
 * file's bytes, takes the store's register edits and write marks into those bytes, lists the
 * registers that changed, and writes the bytes to a path. The fixture fills a full-size file with
 * seeded random bytes, so any byte written outside its expected place shows in the comparisons. A
 * failed load must leave the store and the kept bytes as the previous load left them.
 * ChangedRegisters compares two register lists word by word.
 */
#include "loader/transfer/parameter_file_edit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

using catalogue::StationRecord;
using catalogue::StationStore;

struct Fixture {
  Fixture() {
    // Every byte of the file its own: whatever the edit gets wrong shows.
    std::mt19937 random(25);
    original.resize(static_cast<std::size_t>(kParameterFileSize));
    for (char& b : original) b = static_cast<char>(random() & 0xFF);
    test::WriteFileBytes(path, original);
  }
  // Where register reg of station lies in the file.
  static std::size_t WordAt(int station, int reg) {
    // Records follow one another from station 1 at offset 0; inside one, registerImage holds two
    // bytes per register counted from kFirstInputRegister, so holding registers are addressed in
    // the same array.
    return static_cast<std::size_t>(station - 1) * sizeof(StationRecord) +
           offsetof(StationRecord, registerImage) +
           2 * static_cast<std::size_t>(reg - catalogue::kFirstInputRegister);
  }
  // One mark byte per holding register, counted from kFirstHoldingRegister.
  static std::size_t MarkAt(int station, int reg) {
    return static_cast<std::size_t>(station - 1) * sizeof(StationRecord) +
           offsetof(StationRecord, writeMarks) +
           static_cast<std::size_t>(reg - catalogue::kFirstHoldingRegister);
  }
  // Reads the word in host byte order, as the memcpy into expected writes it, so both sides agree.
  std::uint16_t FileWord(int station, int reg) const {
    std::uint16_t v = 0;
    std::memcpy(&v, original.data() + WordAt(station, reg), 2);
    return v;
  }

  test::TempDir dir;
  const std::string path = dir / "plant.dat";
  std::string original;
  // cat is declared before store, so it is built first and outlives the store that refers to it.
  std::unique_ptr<catalogue::Catalogue> cat = std::make_unique<catalogue::Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(*cat);
};

// The store's load clears every mark and version; what is written back
// keeps them, and takes from the store only the words and marks it edited.
TEST(ParameterFileEdit, TakesOnlyTheStoresEditsIntoTheFile) {
  struct Word {
    int station, reg;
    std::optional<std::uint16_t> value;  // none: the value the file holds
    bool marked;
  };
  const struct {
    const char* name;
    std::vector<Word> edits;  // made in the store after the load, in this order
  } cases[] = {
      {"nothing edited", {}},
      {"a holding word, marked", {{3, 41001, 4711, true}}},
      {"an input word, unmarked", {{7, 30010, 17, false}}},
      {"words of two stations, listed by station and register",
       {{32, 49999, 1, true}, {1, 40000, 2, true}, {1, 30000, 3, false}}},
      {"the value the file holds: no change", {{2, 41001, std::nullopt, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ParameterFileEdit edit;
    ASSERT_EQ(edit.Load(*f.store, f.path).result, kParameterFileSize);
    EXPECT_TRUE(edit.Bytes() == f.original);

    // expected starts from the file's bytes: words not edited, and marks of registers not marked,
    // must come through unchanged although the load cleared them in the store.
    std::string expected = f.original;
    std::vector<RegisterChange> changes;
    for (const Word& w : c.edits) {
      const std::uint16_t held = f.FileWord(w.station, w.reg);
      const std::uint16_t value = w.value.value_or(held);
      // The index reg - kFirstInputRegister addresses holding registers too, the layout WordAt
      // assumes.
      f.store->Record(w.station).registerImage[w.reg - catalogue::kFirstInputRegister] = value;
      if (w.marked) f.store->SetWriteMark(w.station, w.reg);
      std::memcpy(expected.data() + Fixture::WordAt(w.station, w.reg), &value, 2);
      if (w.marked) expected[Fixture::MarkAt(w.station, w.reg)] = catalogue::kMarkChanged;
      // A change is listed only when the value differs from the file, marked or not, so the
      // same-value case expects none.
      if (value != held) changes.push_back({w.station, w.reg, held, value});
    }
    // Changes come back ordered by station, then register: the two-station case edits 32/49999,
    // 1/40000 and 1/30000 and expects 1/30000, 1/40000, 32/49999.
    std::sort(changes.begin(), changes.end(), [](const RegisterChange& a, const RegisterChange& b) {
      return a.station != b.station ? a.station < b.station : a.reg < b.reg;
    });
    EXPECT_EQ(edit.TakeStoreEdits(*f.store), changes);
    EXPECT_TRUE(edit.Bytes() == expected) << "other bytes than the edit's changed";
    // Changed follows the bytes: the "nothing edited" and same-value cases leave them equal to the
    // file and must report false.
    EXPECT_EQ(edit.Changed(), expected != f.original);
  }
}

// The copies change the kept records themselves; the store is not asked.
TEST(ParameterFileEdit, EditsOfTheRecordsAreWrittenAsMade) {
  Fixture f;
  ParameterFileEdit edit;
  ASSERT_EQ(edit.Load(*f.store, f.path).result, kParameterFileSize);
  std::string expected = f.original;
  // Station n's record starts at (n - 1) * sizeof(StationRecord), so copying record 5 over record
  // 10 moves the bytes at 4 records to 9 records.
  std::memcpy(expected.data() + 9 * sizeof(StationRecord),
              expected.data() + 4 * sizeof(StationRecord), sizeof(StationRecord));
  edit.Record(10) = edit.Record(5);
  EXPECT_TRUE(edit.Changed());
  EXPECT_TRUE(edit.Bytes() == expected);

  const std::string out = f.dir / "out.dat";
  ASSERT_EQ(edit.Write(out), 0);
  EXPECT_TRUE(test::ReadFileBytes(out) == expected);
  EXPECT_TRUE(test::ReadFileBytes(f.path) == f.original) << "the file read stays";
  // Write returns the errno of a failure, ENOENT for the missing folder, and 0 on success.
  EXPECT_EQ(edit.Write(f.dir / "no-such-folder/out.dat"), ENOENT);
}

// A file that cannot be loaded says why, and leaves the store and the edit
// with the set loaded before.
TEST(ParameterFileEdit, AFailedLoadKeepsWhatWasLoaded) {
  const struct {
    const char* name;
    std::string path;  // {DIR} stands for the test's folder
    std::int64_t result;
    std::string message;
  } cases[] = {
      {"no file", "{DIR}/missing.dat", kFileCannotOpen,
       "cannot open {DIR}/missing.dat: No such file or directory"},
      {"a folder", "{DIR}", kFileCannotOpen, "cannot open {DIR}: a folder, not a regular file"},
      // A regular file whose first read fails.
      {"a read error", "/proc/self/mem", kFileReadError,
       "cannot read /proc/self/mem: Input/output error"},
      {"too short", "{DIR}/short.dat", kFileWrongSize,
       "{DIR}/short.dat is not a parameter file: it must hold exactly 1602304 bytes (32 station "
       "records), it holds 100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    // Replaces the first {DIR} only, which is enough since each path and message holds at most
    // one.
    auto fill = [&](std::string text) {
      if (const std::size_t at = text.find("{DIR}"); at != std::string::npos)
        text.replace(at, 5, f.dir.Path());
      return text;
    };
    test::WriteFileBytes(f.dir / "short.dat", std::string(100, 'x'));
    ParameterFileEdit edit;
    // A good load comes first, then a change to station 1 in the store, so a failed load that
    // touched either the kept bytes or the store shows below.
    ASSERT_EQ(edit.Load(*f.store, f.path).result, kParameterFileSize);
    // The test takes registerImage[0] as register 30000, as FileWord(1, 30000) reads it; adding 1
    // makes the store differ from the file.
    f.store->Record(1).registerImage[0] = static_cast<std::uint16_t>(f.FileWord(1, 30000) + 1);
    const StationRecord before = f.store->Record(1);

    // The wrong-size message names the required size, 1602304 bytes, that is 32 records of 50072,
    // and the size found.
    const ParameterFileLoad load = edit.Load(*f.store, fill(c.path));
    EXPECT_EQ(load.result, c.result);
    EXPECT_EQ(load.message, fill(c.message));
    EXPECT_TRUE(edit.Bytes() == f.original);
    EXPECT_EQ(std::memcmp(&f.store->Record(1), &before, sizeof before), 0);
  }
}

TEST(ParameterFileEdit, ChangedRegistersListsTheWordsThatDiffer) {
  const std::vector<std::uint16_t> before = {1, 2, 3, 4};
  const std::vector<std::uint16_t> after = {1, 9, 3, 0};
  // Index i stands for register 30000 + i: indices 1 and 3 differ, giving 30001 from 2 to 9 and
  // 30003 from 4 to 0.
  EXPECT_EQ(ChangedRegisters(5, before, after),
            (std::vector<RegisterChange>{{5, 30001, 2, 9}, {5, 30003, 4, 0}}));
  // Equal lists give no changes.
  EXPECT_EQ(ChangedRegisters(5, before, before), std::vector<RegisterChange>{});
}

}  // namespace
}  // namespace vrx::transfer
