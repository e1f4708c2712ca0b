// vrxctl copy-channel, copy-station, move-station and list --pdf on
// parameter files: what changes, what stays byte for byte, what is refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "loader/catalogue/station_store.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

using catalogue::StationRecord;

// A set as an engineer's file holds it: codes, versions, marks, reserved
// bytes and values in every channel block, each telling where it stands.
class SetFile {
 public:
  // Index 0 is never used, so station numbers index records_ directly. Five stations get an
  // identity; Bytes writes only 1..32.
  SetFile() : records_(33) {
    Station(1, "VRXASKK00GC", 1);
    Station(2, "VRXBHKN00GC", 7);
    Station(3, "VRXVM4000G", 1);
    Station(17, "VRXEMPT00G", 1);
    Station(18, "VRXEMPT00G", 1);
    for (int s = 1; s <= 32; ++s) {
      auto& r = records_[static_cast<std::size_t>(s)];
      // Every seventh register gets a value that tells its station and position, e.g. station 2,
      // register 14 holds 2014, so a block copied from or to the wrong place changes the bytes.
      for (int i = 0; i < catalogue::kRegisterCount; i += 7)
        r.registerImage[i] = static_cast<std::uint16_t>(s * 1000 + i % 997);
      // A changed mark at a position that differs for each station, a shared differs-from-module
      // mark at 3005, and the station number in a reserved byte all let the test see whether the
      // identity parts were carried or kept.
      r.writeMarks[1001 + s] = catalogue::kMarkChanged;
      r.writeMarks[3005] = catalogue::kMarkDiffersModule;
      r.reserved1[1] = static_cast<std::uint8_t>(s);
    }
  }
  // Indexed by station number, 1..32, with no bounds check.
  StationRecord& operator[](int s) { return records_[static_cast<std::size_t>(s)]; }
  // The file image is the raw records of stations 1..32 one after the other, 32 times
  // sizeof(StationRecord) bytes.
  std::string Bytes() const {
    std::string bytes;
    for (int s = 1; s <= 32; ++s)
      bytes.append(reinterpret_cast<const char*>(&records_[static_cast<std::size_t>(s)]),
                   sizeof(StationRecord));
    return bytes;
  }

 private:
  // The model code is padded with spaces and cut to 13 characters; every station gets version
  // "0200", and only the exists value differs between them.
  void Station(int s, const std::string& code, int exists) {
    StationRecord& r = records_[static_cast<std::size_t>(s)];
    r.existsCopy = exists;
    const std::string padded = (code + "             ").substr(0, 13);
    for (std::size_t i = 0; i < padded.size(); ++i) r.modelCode[i] = padded[i];
    for (std::size_t i = 0; i < 4; ++i) r.versionCode[i] = "0200"[i];
    r.versionValid = 1;
  }
  std::vector<StationRecord> records_;
};

// Channel blocks start 10000 words into the image, 1000 words (2000 bytes) each, e.g. channel 2
// begins at word 12000.
std::uint16_t* Block(StationRecord& r, int channel) {
  return r.registerImage + 10000 + 1000 * channel;
}

class CopyCommands : public test::VrxctlFixture {
 protected:
  // Returns 0 when stat fails, so a missing file never matches a real inode.
  static ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
  }
  const std::string file = dir / "plant.dat";
};

// Each case starts from a fresh file; the expected image is a fresh SetFile with only that case's
// change applied, so any other changed byte fails the comparison.
TEST_F(CopyCommands, ChangeOnlyTheValuesTheyCopy) {
  struct Case {
    std::string args;
    std::function<void(SetFile&)> expect;
  } cases[] = {
      {"copy-channel FILE 1 2 1 4",
       [](SetFile& f) {
         // STATION 1, FROM channel 2, targets 1..4: channel 2 onto itself changes nothing, so only
         // 1, 3 and 4 are copied.
         for (int t : {1, 3, 4}) std::memcpy(Block(f[1], t), Block(f[1], 2), 2000);
       }},
      {"copy-channel FILE 2 4 3 3",
       [](SetFile& f) { std::memcpy(Block(f[2], 3), Block(f[2], 4), 2000); }},
      // Stations 4 and 5 are not defined and take the values all the same;
      // identities and marks stay.
      {"copy-station FILE 1 4 5",
       [](SetFile& f) {
         // A station copy moves the 10000 words from word 10000 onward (20000 bytes), leaving
         // identity, marks and reserved bytes as they were.
         for (int s : {4, 5})
           std::memcpy(f[s].registerImage + 10000, f[1].registerImage + 10000, 20000);
       }},
      // An A module takes a B module's values.
      {"copy-station FILE 2 1 1",
       [](SetFile& f) {
         std::memcpy(f[1].registerImage + 10000, f[2].registerImage + 10000, 20000);
       }},
      {"copy-station FILE 18 17 20",
       [](SetFile& f) {
         // The source, 18, lies inside the target range and is skipped.
         for (int s : {17, 19, 20})
           std::memcpy(f[s].registerImage + 10000, f[18].registerImage + 10000, 20000);
       }},
      {"move-station FILE 1 9",
       [](SetFile& f) {
         // The whole record moves, identity included; the source loses only its exists value, its
         // version flag and its model code, and its register image stays.
         f[9] = f[1];
         f[1].existsCopy = 0;
         f[1].versionValid = 0;
         std::fill_n(f[1].modelCode, 13, std::uint16_t{0});
       }},
      // Over a defined station: overwritten.
      {"move-station FILE 17 18",
       [](SetFile& f) {
         f[18] = f[17];
         f[17].existsCopy = 0;
         f[17].versionValid = 0;
         std::fill_n(f[17].modelCode, 13, std::uint16_t{0});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    SetFile original, expected;
    c.expect(expected);
    test::WriteFileBytes(file, original.Bytes());
    const ino_t before = Inode(file);
    std::string args = c.args;
    // The FILE placeholder becomes the quoted path of the test file.
    args.replace(args.find("FILE"), 4, "'" + file + "'");
    std::string errors;
    ASSERT_EQ(Run(args, errors), 0) << errors;
    // A successful copy prints nothing on stdout.
    EXPECT_TRUE(output.empty());
    const std::string now = test::ReadFileBytes(file);
    // The size is checked first so that a change in length shows apart from changed bytes.
    ASSERT_EQ(now.size(), original.Bytes().size());
    EXPECT_TRUE(now == expected.Bytes()) << "other bytes changed";
    // Replaced by a new file, not rewritten in place; nothing left beside it.
    if (expected.Bytes() != original.Bytes()) {
      EXPECT_NE(Inode(file), before);
    }
    std::size_t entries = 0;
    // Counts the entries whose names start with "plant", so a temporary file left next to the
    // result makes the count more than 1.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
      entries += e.path().filename().string().rfind("plant", 0) == 0;
    EXPECT_EQ(entries, 1u);
  }
}

// With --out, the source keeps its bytes and the new file holds the copied channel.
TEST_F(CopyCommands, OutLeavesTheFileItReadAlone) {
  SetFile original, expected;
  std::memcpy(Block(expected[1], 4), Block(expected[1], 1), 2000);
  test::WriteFileBytes(file, original.Bytes());
  std::string errors;
  ASSERT_EQ(Run("copy-channel '" + file + "' 1 1 4 4 --out '" + (dir / "new.dat") + "'", errors), 0)
      << errors;
  EXPECT_TRUE(test::ReadFileBytes(file) == original.Bytes());
  EXPECT_TRUE(test::ReadFileBytes(dir / "new.dat") == expected.Bytes());
}

// Each refusal runs twice, once with --out and once in place: both exit 1, the first names its
// reason and creates no file, and the second leaves the bytes and the inode as they were.
TEST_F(CopyCommands, RefusalsSayWhyAndWriteNothing) {
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"copy-channel FILE 1 2 4 1", "Invalid setting"},
      {"copy-channel FILE 1 2 4 1", "the last target comes before the first"},
      {"copy-station FILE 1 5 2", "Invalid setting"},
      // Station 3 holds a V module.
      {"copy-station FILE 1 2 5", "Please check the data. (a target module is not of the"},
      {"copy-station FILE 3 1 1", "Please check the data."},
      {"copy-station FILE 1 15 17", "other half of the line"},
      {"copy-station FILE 17 3 3", "other half of the line"},
      {"move-station FILE 1 17", "other half of the line"},
      {"move-station FILE 20 21", "the source station is not defined"},
      {"copy-station FILE 5 6 7", "the source station is not defined"},
      {"copy-channel FILE 6 1 2 3", "the source station is not defined"},
      {"copy-channel FILE 17 1 1 1", "stations 1..16 only"},
      {"--classification 1 move-station FILE 1 2", "controller system only"},
      // The loader's move stops without a word when both are one station.
      {"move-station FILE 2 2", "FROM and TO are both station 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string bytes = SetFile().Bytes();
    test::WriteFileBytes(file, bytes);
    const ino_t before = Inode(file);
    std::string args = c.args;
    args.replace(args.find("FILE"), 4, "'" + file + "'");
    std::string errors;
    EXPECT_EQ(Run(args + " --out '" + (dir / "new.dat") + "'", errors), 1);
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    EXPECT_NE(errors.find("nothing was written"), std::string::npos) << errors;
    EXPECT_FALSE(std::filesystem::exists(dir / "new.dat"));
    // The second run's message is not checked; errors is only reused.
    EXPECT_EQ(Run(args, errors), 1);
    EXPECT_TRUE(test::ReadFileBytes(file) == bytes);
    EXPECT_EQ(Inode(file), before);
  }
}

// Argument errors exit 2 before anything is read or written, so after all the cases the file is
// still the original.
TEST_F(CopyCommands, WrongCommandLines) {
  const std::string f = "'" + file + "'";
  test::WriteFileBytes(file, SetFile().Bytes());
  const struct {
    std::string args, message;
  } cases[] = {
      {"copy-channel " + f + " 1 2 3", "copy-channel needs FILE.dat STATION FROM FIRST LAST"},
      {"copy-channel " + f + " 1 2 3 5", "LAST must be 1..4, not 5"},
      {"copy-channel " + f + " 33 1 1 1", "STATION must be 1..32"},
      {"copy-station " + f + " 1 2", "copy-station needs FILE.dat FROM FIRST LAST"},
      {"copy-station " + f + " 1 x 3", "FIRST must be 1..32, not x"},
      {"move-station " + f + " 1", "move-station needs FILE.dat FROM TO"},
      {"move-station " + f + " 0 2", "FROM must be 1..32"},
  };
  for (const auto& c : cases) {
    std::string errors;
    EXPECT_EQ(Run(c.args, errors), 2) << c.args;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
  }
  EXPECT_TRUE(test::ReadFileBytes(file) == SetFile().Bytes());
}

// The printed list as a PDF, with no display and no platform named.
TEST_F(CopyCommands, ListPdfWithoutADisplay) {
  // Passed to Run so that the list runs with no display and no platform named.
  const std::vector<std::string> noDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
  std::string errors;
  ASSERT_EQ(Run("init --stations 1=VRXASKK00GC,3=VRXBHKN00GC --out '" + file + "'", errors), 0)
      << errors;
  const std::string narrow = dir / "two.pdf";
  ASSERT_EQ(Run("list '" + file + "' --kind 1 --pdf '" + narrow + "'", errors, noDisplay), 0)
      << errors;
  EXPECT_TRUE(output.empty()) << "the PDF, not the CSV";
  // Sixteen control stations run over more pages than two.
  std::string sixteen = "1=VRXASKK00GC";
  // Builds "1=VRXASKK00GC,2=VRXASKK00GC,…" up to station 16.
  for (int s = 2; s <= 16; ++s) sixteen += "," + std::to_string(s) + "=VRXASKK00GC";
  ASSERT_EQ(Run("init --stations " + sixteen + " --out '" + file + "'", errors), 0) << errors;
  const std::string wide = dir / "sixteen.pdf";
  ASSERT_EQ(Run("list '" + file + "' --kind 1 --pdf '" + wide + "'", errors, noDisplay), 0)
      << errors;
  // The newline after "/Type /Page" keeps the "/Type /Pages" dictionary out of the count.
  auto pages = [](const std::string& pdf) {
    std::size_t n = 0;
    for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
         at = pdf.find("/Type /Page\n", at + 1))
      ++n;
    return n;
  };
  const std::string a = test::ReadFileBytes(narrow), b = test::ReadFileBytes(wide);
  ASSERT_EQ(a.rfind("%PDF-", 0), 0u);
  ASSERT_EQ(b.rfind("%PDF-", 0), 0u);
  EXPECT_GE(pages(a), 1u);
  EXPECT_GT(pages(b), pages(a));
  // A whole multiple: each band of columns takes as many pages down as the two-station list does.
  EXPECT_EQ(pages(b) % pages(a), 0u) << "every band of columns takes the same pages down";
  // The spreadsheet form is not printed.
  EXPECT_EQ(Run("list '" + file + "' --kind 1 --spreadsheet --pdf '" + wide + "'", errors), 2);
}

}  // namespace
}  // namespace vrx
