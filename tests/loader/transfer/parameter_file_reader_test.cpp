/*
 * Tests LoadParameterFile, which fills a station store from a file of 32 raw station records:
 * existence, model codes and register values come from the file, while unsupported marks, write
 * marks and version data are cleared and the loop lists are rebuilt. Wrong sizes and paths that
 * are not regular files are refused with a message and leave the store as it was. Random bytes
 * still load, with existence flags kept to 0 or 1. FileImage builds a file from a source store in
 * the record layout the loader reads.
 */
#include "loader/transfer/parameter_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <random>

#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

using catalogue::StationRecord;
using catalogue::StationStore;

struct Fixture {
  // cat is declared first, so it is built before the store that refers to it.
  std::unique_ptr<catalogue::Catalogue> cat = std::make_unique<catalogue::Catalogue>();
  std::unique_ptr<StationStore> store = std::make_unique<StationStore>(*cat);
};

// The 32 records of stations 1..32 as a parameter file holds them.
std::string FileImage(StationStore& store) {
  std::string bytes;
  for (int s = 1; s <= catalogue::kStations; ++s) {
    // The record is copied so existsCopy can carry the store's existence flag into the file
    // without changing the store.
    StationRecord rec = store.Record(s);
    rec.existsCopy = store.stationExists[s];
    bytes.append(reinterpret_cast<const char*>(&rec), sizeof rec);
  }
  return bytes;
}

TEST(ParameterFileReader, LoadGivesBackStationsAndClearsMarksAndVersions) {
  test::TempDir dir;
  Fixture src;
  src.store->stationExists[1] = 1;
  src.store->Record(1).SetModelCode("VRXA1");
  src.store->stationExists[20] = 1;
  src.store->Record(20).SetModelCode("VRXE2");
  src.store->StoreValue(1, 41001, 1234);
  src.store->StoreValue(20, 30005, 0xBEEF);
  src.store->SetWriteMark(1, 41001);
  src.store->Record(1).versionCode[0] = '1';
  src.store->Record(1).versionValid = 1;
  test::WriteFileBytes(dir / "p.dat", FileImage(*src.store));

  Fixture f;
  // Station 5 and the unsupported mark on station 1's 41001 exist only in the destination, to show
  // the load replaces existence and clears that mark.
  f.store->stationExists[5] = 1;  // replaced by the file
  f.store->MarkUnsupported(1, 41001, 1);
  const ParameterFileLoad r = LoadParameterFile(*f.store, dir / "p.dat");
  EXPECT_EQ(r.result, kParameterFileSize);
  EXPECT_EQ(r.message, "");
  EXPECT_EQ(f.store->stationExists[1], 1);
  EXPECT_EQ(f.store->stationExists[5], 0);
  EXPECT_EQ(f.store->stationExists[20], 1);
  EXPECT_EQ(f.store->Record(1).ModelCode(), "VRXA1");
  EXPECT_EQ(f.store->Record(20).ModelCode(), "VRXE2");
  std::uint16_t v = 0;
  EXPECT_EQ(f.store->ReadValue(1, 41001, v), 0);  // unsupported marks cleared
  EXPECT_EQ(v, 1234);
  f.store->ReadValue(20, 30005, v);
  EXPECT_EQ(v, 0xBEEF);
  EXPECT_EQ(f.store->GetWriteMark(1, 41001), 0);
  EXPECT_EQ(f.store->Record(1).versionValid, 0);
  EXPECT_EQ(f.store->Record(1).versionCode[0], 0);
  // Loop lists rebuilt: station 1 control, station 20 event.
  EXPECT_EQ(f.store->loopLists.count[catalogue::LoopLists::kControl], 1);
  EXPECT_EQ(f.store->loopLists.count[catalogue::LoopLists::kEvent], 1);
  EXPECT_EQ(f.store->loopLists.entries[catalogue::LoopLists::kEvent][0][0], 76);
}

// Each case gives a file size in bytes, or a negative kind of path that is not a regular file,
// with the code the load must return.
struct BadFileCase {
  const char* name;
  // -1: no file at all, -2: a folder, -3: a FIFO nobody writes, -4: a link
  // to a device that never ends
  std::int64_t size;
  std::int64_t expected;
};

class ParameterFileReaderBad : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(ParameterFileReaderBad, RefusedAndStoreUnchanged) {
  const BadFileCase& c = GetParam();
  test::TempDir dir;
  const std::string path = dir / "p.dat";
  if (c.size >= 0) {
    std::string bytes(static_cast<std::size_t>(c.size), '\0');
    // 50072 is a multiple of 4, so the first int32 of each record is 1.
    for (std::size_t i = 0; i < bytes.size(); i += 4) bytes[i] = 1;  // every station "defined"
    test::WriteFileBytes(path, bytes);
  } else if (c.size == -2) {
    std::filesystem::create_directory(path);
  } else if (c.size == -3) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  } else if (c.size == -4) {
    std::filesystem::create_symlink("/dev/zero", path);
  }
  // Opening a FIFO without a writer blocks and /dev/zero never ends, so the deadline bounds a load
  // that does not refuse them before reading.
  const test::HangDeadline deadline(20);
  Fixture f;
  f.store->stationExists[3] = 1;
  f.store->Record(3).SetModelCode("VRXA1");
  f.store->StoreValue(3, 41001, 77);
  const ParameterFileLoad r = LoadParameterFile(*f.store, path);
  EXPECT_EQ(r.result, c.expected);
  EXPECT_FALSE(r.message.empty());
  // Only the folder, FIFO and device cases are checked for the not-a-regular-file wording; the
  // symlink leads to /dev/zero.
  if (c.size <= -2) {
    EXPECT_NE(r.message.find("cannot open " + path + ": a "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(", not a regular file"), std::string::npos) << r.message;
  }
  // Station 1 is defined in every bad file yet must stay absent, and station 3 must keep its
  // state: a refused file changes nothing.
  EXPECT_EQ(f.store->stationExists[1], 0);
  EXPECT_EQ(f.store->stationExists[3], 1);
  EXPECT_EQ(f.store->Record(3).ModelCode(), "VRXA1");
  std::uint16_t v = 0;
  f.store->ReadValue(3, 41001, v);
  EXPECT_EQ(v, 77);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParameterFileReaderBad,
    ::testing::Values(
        BadFileCase{"empty", 0, kFileWrongSize}, BadFileCase{"oneRecord", 50072, kFileWrongSize},
        BadFileCase{"oneByteShort", kParameterFileSize - 1, kFileWrongSize},
        BadFileCase{"oneByteLong", kParameterFileSize + 1, kFileWrongSize},
        BadFileCase{"twice", 2 * kParameterFileSize, kFileWrongSize},
        BadFileCase{"missing", -1, kFileCannotOpen}, BadFileCase{"folder", -2, kFileCannotOpen},
        BadFileCase{"fifo", -3, kFileCannotOpen}, BadFileCase{"device", -4, kFileCannotOpen}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParameterFileReader, RandomBytesLoadWithoutHarm) {
  test::TempDir dir;
  std::mt19937 gen(12345);
  std::string bytes(static_cast<std::size_t>(kParameterFileSize), '\0');
  for (char& b : bytes) b = static_cast<char>(gen() & 0xFF);
  // Station 2 holds 256 in its flag: its low byte alone would read as "not defined".
  const std::int32_t flag = 256;
  // Station 2's record starts at 50072 and station 3's at 2 * 50072, with the flag an int32 at the
  // record's start.
  std::memcpy(bytes.data() + 50072, &flag, 4);
  const std::int32_t zero = 0;
  std::memcpy(bytes.data() + 2 * 50072, &zero, 4);
  test::WriteFileBytes(dir / "r.dat", bytes);
  Fixture f;
  EXPECT_EQ(LoadParameterFile(*f.store, dir / "r.dat").result, kParameterFileSize);
  // 256 is nonzero as a whole int32 and loads as 1; only a flag of exactly zero leaves a station
  // out.
  EXPECT_EQ(f.store->stationExists[2], 1);
  EXPECT_EQ(f.store->stationExists[3], 0);
  for (int s = 1; s <= catalogue::kStations; ++s) {
    // Random flags load as 0 or 1, and version data is cleared whatever the file held.
    EXPECT_LE(f.store->stationExists[s], 1);
    EXPECT_EQ(f.store->Record(s).versionValid, 0);
  }
  int total = 0;
  for (int l = 0; l < 5; ++l) total += f.store->loopLists.count[l];
  // Across the five loop lists no more entries are counted than there are stations.
  EXPECT_LE(total, catalogue::kStations);
}

}  // namespace
}  // namespace vrx::transfer
