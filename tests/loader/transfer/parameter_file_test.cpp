/*
 * Checks the parameter file that holds the whole station store. WriteParameterFile and
 * ParameterFileImage produce a fixed-size image with one record per station, LoadParameterFile
 * reads it back, and SaveParameterFile and RunOpenFileCommand drive file dialogs and messages
 * through the context's user port. RecordingPort answers those dialogs and messages from queues
 * and keeps what was asked. Ctx gives each test its own working folder, port and text table, and
 * Fill puts a known set into a store. Failures that need a lower file size limit or an ordinary
 * user run in a forked child, so the test process keeps its own limits and identity.
 */
#include "loader/transfer/parameter_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <deque>
#include <filesystem>

#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "tests/support/test_env.h"

namespace vrx::transfer {
namespace {

using catalogue::StationRecord;
using catalogue::StationStore;
using platform::Answer;
using platform::Buttons;
using platform::FileFilter;
using platform::Icon;

// A user port that answers from queues and records the file dialogs with
// their filters. A dialog may also change the current folder, as a platform
// dialog is free to.
class RecordingPort final : public platform::UserPort {
 public:
  // One entry per file dialog shown, with save true for a save dialog.
  struct Dialog {
    bool save;
    FileFilter filter;
    std::string defaultExtension;
    std::string startFolder;
  };
  // Message pops the front answer; once the queue is empty every further message gets Cancel.
  std::deque<Answer> answers;
  std::deque<std::string> files;  // empty = cancel
  std::string chdirTo;            // set: every dialog moves the current folder there
  std::vector<Dialog> dialogs;
  std::vector<std::string> messages;

  void SetCodePage(const std::string&) override {}
  std::string CodePage() const override { return "UTF-8"; }
  // The text is recorded before the queue is checked, so a test also sees messages that fall back
  // to Cancel.
  Answer Message(const std::string& text, Buttons, Icon, const std::string&) override {
    messages.push_back(text);
    if (answers.empty()) return Answer::Cancel;
    const Answer a = answers.front();
    answers.pop_front();
    return a;
  }
  std::string ChooseOpenFile(const std::string&, const FileFilter& f,
                             const std::string& start) override {
    // An open dialog has no default extension, so its record keeps an empty one.
    dialogs.push_back({false, f, "", start});
    return Next();
  }
  std::string ChooseSaveFile(const std::string&, const FileFilter& f, const std::string& ext,
                             const std::string& start) override {
    dialogs.push_back({true, f, ext, start});
    return Next();
  }
  void MeterPosition(int) override {}
  void StatusText(const std::string&) override {}

 private:
  // Moves the current folder first, as a dialog may while browsing, and only then hands out the
  // path. Code under test therefore sees a moved current folder even when the user cancels. An
  // empty entry and an empty queue both give an empty path.
  std::string Next() {
    if (!chdirTo.empty()) std::filesystem::current_path(chdirTo);
    if (files.empty()) return {};
    std::string f = files.front();
    files.pop_front();
    return f;
  }
};

// Members are built in declaration order, so dir and port exist before the constructor body points
// ctx at them.
struct Ctx {
  Ctx() {
    ctx.paths.workDir = dir.Path();
    ctx.port = &port;
    std::string rows;
    // Rows 1..198 are written as "n,text\r\n". Only 102 and 118 hold texts the tests match; the
    // rest hold "t", so a message from the wrong row shows up as a different text.
    for (int n = 1; n <= 198; ++n) {
      rows += std::to_string(n) + "," +
              (n == 102   ? "cannot open the file"
               : n == 118 ? "save a backup?"
                          : "t") +
              "\r\n";
    }
    ctx.textTable.Parse(rows, {});
  }
  StationStore& Store() { return ctx.store; }
  test::TempDir dir;
  RecordingPort port;
  core::LoaderContext ctx;
};

// Stations 1 and 20 defined, with values, marks and versions.
void Fill(StationStore& store, std::uint16_t seed) {
  store.stationExists[1] = 1;
  store.Record(1).SetModelCode("VRXA1");
  store.stationExists[20] = 1;
  store.Record(20).SetModelCode("VRXE2");
  // The three values differ by one from the seed, so each offset in the file can be told apart:
  // station 1 register 41001 gets seed, 30000 gets seed + 1, and station 20 register 49999 gets
  // seed + 2.
  store.StoreValue(1, 41001, seed);
  store.StoreValue(1, 30000, static_cast<std::uint16_t>(seed + 1));
  store.StoreValue(20, 49999, static_cast<std::uint16_t>(seed + 2));
  // Only register 41001 of station 1 is marked, so its neighbour 41002 must read 0 in the file.
  store.SetWriteMark(1, 41001);
  store.Record(1).versionCode[0] = 'V';
  store.Record(1).versionValid = 1;
  store.Record(2).existsCopy = 7;  // stale: the file must hold stationExists (0)
}

// Reads in host byte order through memcpy, which avoids an unaligned access; b must hold at least
// at + 4 bytes (at + 2 for U16).
std::uint32_t U32(const std::string& b, std::size_t at) {
  std::uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
std::uint16_t U16(const std::string& b, std::size_t at) {
  std::uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

TEST(ParameterFileKind, ByClassification) {
  struct Case {
    int classification;
    const char* ext;
  };
  // Classifications 0..3 pick dat, da2, da3 and da4; -1 and 4 lie outside that range and fall back
  // to dat.
  const Case cases[] = {{0, "dat"}, {1, "da2"}, {2, "da3"}, {3, "da4"}, {-1, "dat"}, {4, "dat"}};
  for (const Case& c : cases) {
    const ParameterFileKind k = ParameterFileKindOf(catalogue::ClassificationOf(c.classification));
    EXPECT_EQ(k.extension, c.ext);
    EXPECT_EQ(k.defaultName, std::string("*.") + c.ext);
    EXPECT_EQ(k.filter.description, "data");
    EXPECT_EQ(k.filter.pattern, std::string("*.") + c.ext);
  }
}

TEST(WriteParameterFile, BytesAtOffsets) {
  Ctx c;
  Fill(c.Store(), 1234);
  const std::string path = c.dir / "p.dat";
  ASSERT_EQ(WriteParameterFile(c.Store(), path).result, kParameterFileSize);
  const std::string b = test::ReadFileBytes(path);
  ASSERT_EQ(b.size(), 1602304u);
  // Each station record is 50072 bytes and station n starts at (n - 1) * 50072; 32 records give
  // the 1602304 bytes asserted above.
  const std::size_t r1 = 0, r2 = 50072, r20 = 19 * 50072, r32 = 31 * 50072;
  struct Case {
    const char* what;
    std::size_t at;
    unsigned width;
    std::uint32_t value;
  };
  // Within a record, existence is a 4-byte word at 0. The model code takes 2 bytes per character
  // from 8, so the fifth character of VRXA1 is at 16 and its terminator at 18. The version starts
  // at 60, with its valid flag at 70. Register r sits at 72 + 2 * (r - 30000), and its mark is one
  // byte at 40072 + (r - 40000).
  const Case cases[] = {
      {"st1 exists", r1 + 0, 4, 1},
      {"st2 exists (stale copy ignored)", r2 + 0, 4, 0},
      {"st20 exists", r20 + 0, 4, 1},
      {"st32 exists", r32 + 0, 4, 0},
      {"st1 model V", r1 + 8, 2, 'V'},
      {"st1 model R", r1 + 10, 2, 'R'},
      {"st1 model 1", r1 + 16, 2, '1'},
      {"st1 model end", r1 + 18, 2, 0},
      {"st20 model E", r20 + 14, 2, 'E'},
      {"st1 version", r1 + 60, 2, 'V'},
      {"st1 version valid", r1 + 70, 2, 1},
      {"st1 reg 30000", r1 + 72, 2, 1235},
      {"st1 reg 41001", r1 + 72 + 2 * 11001, 2, 1234},
      {"st20 reg 49999", r20 + 72 + 2 * 19999, 2, 1236},
      {"st1 mark 41001", r1 + 40072 + 1001, 1, 1},
      {"st1 mark 41002", r1 + 40072 + 1002, 1, 0},
  };
  for (const Case& k : cases) {
    // The width picks the read; 1-byte mark fields are read as unsigned char.
    const std::uint32_t v = k.width == 4   ? U32(b, k.at)
                            : k.width == 2 ? U16(b, k.at)
                                           : static_cast<unsigned char>(b[k.at]);
    EXPECT_EQ(v, k.value) << k.what;
  }
  // The store's copies follow stationExists, as the file does.
  EXPECT_EQ(c.Store().Record(2).existsCopy, 0);
  EXPECT_EQ(c.Store().Record(20).existsCopy, 1);
}

// The image made into a buffer that already holds something (a longer
// text, an earlier image) is exactly the file's bytes, as from a fresh one.
TEST(WriteParameterFile, ImageIntoAUsedBufferIsTheFile) {
  Ctx c;
  Fill(c.Store(), 1234);
  const std::string path = c.dir / "p.dat";
  ASSERT_EQ(WriteParameterFile(c.Store(), path).result, kParameterFileSize);
  const std::string file = test::ReadFileBytes(path);
  // There are three starting buffers: twice the file size of 'x', the image itself, and a single
  // byte. Each must end up with exactly the file's size and bytes, so the image neither keeps an
  // old tail nor depends on the buffer's earlier size.
  for (std::string used : {std::string(2 * file.size(), 'x'), file, std::string("x")}) {
    ParameterFileImage(c.Store(), used);
    EXPECT_TRUE(used == file) << used.size() << " bytes";
  }
  // The overload that returns a new string gives the same bytes.
  EXPECT_TRUE(ParameterFileImage(c.Store()) == file);
}

TEST(SaveParameterFile, SaveThenLoadGivesTheSetBack) {
  Ctx c;
  // Classification 2 makes every dialog offer *.da3.
  c.ctx.catalogue.classification = catalogue::ClassificationOf(2);
  Fill(c.Store(), 555);
  const std::string path = c.dir / "set.da3";
  c.port.files = {path, path};
  ASSERT_EQ(SaveParameterFile(core::FileCommands(c.ctx)), kParameterFileSize);

  Ctx d;
  d.ctx.catalogue.classification = catalogue::ClassificationOf(2);
  // d starts with a different set, station 5 defined and marked, so the check shows the load
  // replaces definitions and clears marks rather than merging them.
  d.Store().stationExists[5] = 1;
  d.Store().SetWriteMark(5, 40000);
  d.port.files = {path};
  ASSERT_EQ(LoadParameterFile(core::FileCommands(d.ctx)), kParameterFileSize);
  // For every station, existence, the whole register image and the model code match the saved set.
  // versionValid is 0 everywhere, even for station 1, whose version was valid when saved.
  for (int s = 1; s <= catalogue::kStations; ++s) {
    EXPECT_EQ(d.Store().stationExists[s], c.Store().stationExists[s]) << s;
    EXPECT_EQ(0, std::memcmp(d.Store().Record(s).registerImage, c.Store().Record(s).registerImage,
                             sizeof(StationRecord::registerImage)))
        << s;
    EXPECT_EQ(d.Store().Record(s).ModelCode(), c.Store().Record(s).ModelCode()) << s;
    EXPECT_EQ(d.Store().Record(s).versionValid, 0) << s;
  }
  // Marks are not restored: station 1's mark from c's set and station 5's own mark both read 0.
  EXPECT_EQ(d.Store().GetWriteMark(1, 41001), 0);
  EXPECT_EQ(d.Store().GetWriteMark(5, 40000), 0);
  EXPECT_TRUE(d.port.messages.empty());
  // Classification 2 offers only .da3 files, starting in the working folder.
  for (const RecordingPort* p : {&c.port, &d.port}) {
    for (const auto& dlg : p->dialogs) {
      EXPECT_EQ(dlg.filter.pattern, "*.da3");
      EXPECT_EQ(dlg.startFolder, p == &c.port ? c.dir.Path() : d.dir.Path());
      if (dlg.save) {
        EXPECT_EQ(dlg.defaultExtension, "da3");
      }
    }
  }
}

TEST(SaveParameterFile, OverALongerFileLeavesExactlyTheSet) {
  Ctx c;
  const std::string path = c.dir / "p.dat";
  // A 2,000,000-byte file is longer than the set, so an overwrite that never shortened the file
  // would leave a tail and a different size.
  test::WriteFileBytes(path, std::string(2000000, 'x'));
  c.port.files = {path};
  EXPECT_EQ(SaveParameterFile(core::FileCommands(c.ctx)), kParameterFileSize);
  EXPECT_EQ(std::filesystem::file_size(path), 1602304u);
}

TEST(SaveParameterFile, CancelWritesNothing) {
  Ctx c;
  // With no file queued, the dialog returns an empty path: the result is kFileCannotOpen, no
  // message is shown and nothing is created in the working folder.
  EXPECT_EQ(SaveParameterFile(core::FileCommands(c.ctx)), kFileCannotOpen);
  EXPECT_EQ(c.port.dialogs.size(), 1u);
  EXPECT_TRUE(c.port.messages.empty());
  EXPECT_TRUE(std::filesystem::is_empty(c.dir.Path()));
}

TEST(SaveParameterFile, CurrentFolderIsSetBack) {
  Ctx c;
  std::filesystem::create_directory(c.dir / "elsewhere");
  const auto before = std::filesystem::current_path();
  // Every dialog moves the current folder to elsewhere. The save and the load each take one queued
  // path, and after each the current folder must again be the one from before.
  c.port.chdirTo = c.dir / "elsewhere";
  c.port.files = {c.dir / "p.dat", c.dir / "p.dat"};
  EXPECT_EQ(SaveParameterFile(core::FileCommands(c.ctx)), kParameterFileSize);
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(LoadParameterFile(core::FileCommands(c.ctx)), kParameterFileSize);
  EXPECT_EQ(std::filesystem::current_path(), before);
}

// Runs fn in a child process (so that limits and identities stay there) and
// returns what it exits with.
template <typename Fn>
int InChild(Fn fn) {
  // fork duplicates the process, so whatever fn changes (the port's queues, limits, user) exists
  // only in the child. _exit skips atexit handlers and static destructors in the child.
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal yields 100, which matches no expected code.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

int ExitCodeOf(std::int64_t result) {
  // An exit status holds only 0..255, so the 64-bit result is folded: kParameterFileSize gives 0,
  // kFileCannotOpen 1, -2 gives 2 and anything else 3.
  return result == kParameterFileSize ? 0 : result == kFileCannotOpen ? 1 : result == -2 ? 2 : 3;
}

TEST(SaveParameterFile, FolderWithoutWritePermissionKeepsTheOldFile) {
  Ctx c;
  std::filesystem::create_directory(c.dir / "ro");
  const std::string path = c.dir / "ro/p.dat";
  test::WriteFileBytes(path, "previous contents");
  ::chmod(c.dir.Path().c_str(), 0755);
  ::chmod((c.dir / "ro").c_str(), 0555);
  Fill(c.Store(), 1);
  // Before the fork, the working folder is opened to others and ro is made unwritable for all. The
  // ordinary user can then reach ro but cannot create files in it. Exit 9 means the privileges
  // could not be dropped.
  const int code = InChild([&] {
    // Root may write anywhere: save as an ordinary user.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 9;
    c.port.files = {path};
    const std::int64_t r = SaveParameterFile(core::FileCommands(c.ctx));
    // Exit 8 means the user was not told exactly once with the cannot-open text.
    if (c.port.messages.size() != 1 || c.port.messages[0] != "cannot open the file") return 8;
    return ExitCodeOf(r);
  });
  ::chmod((c.dir / "ro").c_str(), 0755);
  // Write permission on ro is given back first, so the temporary folder can be removed. The old
  // contents and a single entry in ro show that nothing replaced the file and nothing was left
  // beside it.
  EXPECT_EQ(code, 1);  // -1, told to the user
  EXPECT_EQ(test::ReadFileBytes(path), "previous contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir / "ro"),
                          std::filesystem::directory_iterator()),
            1);
}

// A file made read-only is not replaced, whoever saves (root could), and
// the user is told as for any file that cannot be opened.
TEST(SaveParameterFile, ReadOnlyFileIsRefusedAndTold) {
  Ctx c;
  const std::string path = c.dir / "p.dat";
  test::WriteFileBytes(path, "previous contents");
  ::chmod(path.c_str(), 0444);
  Fill(c.Store(), 1);
  c.port.files = {path};
  // This save runs in the test process under whatever user runs the tests, and must still refuse
  // the 0444 file with one message.
  EXPECT_EQ(SaveParameterFile(core::FileCommands(c.ctx)), kFileCannotOpen);
  EXPECT_EQ(c.port.messages, std::vector<std::string>{"cannot open the file"});
  EXPECT_EQ(test::ReadFileBytes(path), "previous contents");
  // Called directly, WriteParameterFile returns the same result and a message naming the path and
  // the EACCES text, while the port received only the text-table message.
  const ParameterFileSave direct = WriteParameterFile(c.Store(), path);
  EXPECT_EQ(direct.result, kFileCannotOpen);
  EXPECT_EQ(direct.message, "cannot write " + path + ": " + std::strerror(EACCES));
  // One entry left in the folder means no temporary file remains.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(SaveParameterFile, DiskFullMidwayKeepsTheOldFile) {
  Ctx c;
  const std::string path = c.dir / "p.dat";
  test::WriteFileBytes(path, "previous contents");
  Fill(c.Store(), 1);
  const int code = InChild([&] {
    // The file size limit stops the write after 100,000 bytes, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // SIGXFSZ is ignored first, so crossing the limit makes the write fail with an error instead
    // of ending the child. 100000 bytes is well under the 1602304 the set needs, so the write
    // stops partway.
    const rlimit lim{100000, 100000};
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0) return 9;
    c.port.files = {path};
    const std::int64_t r = SaveParameterFile(core::FileCommands(c.ctx));
    // Exit 8 means the user was not told exactly once.
    if (c.port.messages.size() != 1) return 8;
    return ExitCodeOf(r);
  });
  EXPECT_EQ(code, 2);  // -2, write error, told to the user
  EXPECT_EQ(test::ReadFileBytes(path), "previous contents");
  // The temporary file is gone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c.dir.Path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST(LoadParameterFile, FailuresLeaveTheStoreAndAreTold) {
  struct Case {
    const char* name;
    std::string contents;  // "-" no file
    bool cancel;
    std::int64_t result;
    std::size_t messages;
  };
  // The three size cases are a single 50072-byte record, an empty file and a file one byte over
  // 1602304. All are refused as kFileWrongSize with the same cannot-open text.
  const Case cases[] = {
      {"cancel", "-", true, kFileCannotOpen, 0},
      {"missing", "-", false, kFileCannotOpen, 1},
      {"one record", std::string(50072, '\1'), false, kFileWrongSize, 1},
      {"empty", "", false, kFileWrongSize, 1},
      {"one byte long", std::string(1602305, '\1'), false, kFileWrongSize, 1},
  };
  for (const Case& k : cases) {
    Ctx c;
    Fill(c.Store(), 77);
    const std::string path = c.dir / "p.dat";
    if (k.contents != "-") test::WriteFileBytes(path, k.contents);
    // For cancel the queue stays empty, so the dialog returns an empty path.
    if (!k.cancel) c.port.files = {path};
    EXPECT_EQ(LoadParameterFile(core::FileCommands(c.ctx)), k.result) << k.name;
    ASSERT_EQ(c.port.messages.size(), k.messages) << k.name;
    if (k.messages) {
      EXPECT_EQ(c.port.messages[0], "cannot open the file") << k.name;
    }
    // Nothing changed: definitions, values, marks, versions.
    EXPECT_EQ(c.Store().stationExists[1], 1) << k.name;
    EXPECT_EQ(c.Store().stationExists[2], 0) << k.name;
    // v starts at 0, so only a read of the untouched register gives back the seed 77.
    std::uint16_t v = 0;
    c.Store().ReadValue(1, 41001, v);
    EXPECT_EQ(v, 77) << k.name;
    EXPECT_EQ(c.Store().GetWriteMark(1, 41001), 1) << k.name;
    EXPECT_EQ(c.Store().Record(1).versionValid, 1) << k.name;
  }
}

// The command first asks "save a backup?". Ok opens a save dialog for the backup before the open
// dialog; Cancel goes straight to the open dialog.
TEST(OpenFileCommand, BackupChoices) {
  struct Case {
    const char* name;
    Answer answer;
    bool backupChosen;  // a path is given in the backup dialog
    bool backupFails;
    std::int64_t result;
    std::size_t dialogs;
    bool loaded;
  };
  // An empty backup path still loads, with both dialogs shown. A failed backup stops before the
  // open dialog, returns kFileCannotOpen and leaves the filled store as it was.
  const Case cases[] = {
      {"no backup", Answer::Cancel, false, false, kParameterFileSize, 1, true},
      {"backup", Answer::Ok, true, false, kParameterFileSize, 2, true},
      {"backup dialog cancelled", Answer::Ok, false, false, kParameterFileSize, 2, true},
      {"backup fails", Answer::Ok, true, true, kFileCannotOpen, 1, false},
  };
  for (const Case& k : cases) {
    Ctx c;
    // The file to open: station 3 only.
    {
      // src has a store of its own holding only station 3 and writes it into c's folder, so a
      // successful open replaces c's set with a visibly different one.
      Ctx src;
      src.Store().stationExists[3] = 1;
      src.Store().Record(3).SetModelCode("VRXA2");
      ASSERT_EQ(WriteParameterFile(src.Store(), c.dir / "in.dat").result, kParameterFileSize);
    }
    Fill(c.Store(), 99);
    c.port.answers = {k.answer};
    // A folder in the backup's place makes its rename fail.
    if (k.backupFails) std::filesystem::create_directories(c.dir / "backup.dat/x");
    // The queue follows the order of the dialogs: the backup path (empty to cancel that dialog)
    // only when Ok is answered, then in.dat.
    if (k.answer == Answer::Ok) c.port.files.push_back(k.backupChosen ? c.dir / "backup.dat" : "");
    c.port.files.push_back(c.dir / "in.dat");

    EXPECT_EQ(RunOpenFileCommand(core::FileCommands(c.ctx)), k.result) << k.name;
    ASSERT_GE(c.port.messages.size(), 1u);
    EXPECT_EQ(c.port.messages[0], "save a backup?");
    // With Cancel only the open dialog appears, whatever the case lists.
    EXPECT_EQ(c.port.dialogs.size(), k.answer == Answer::Ok ? k.dialogs : 1u) << k.name;
    EXPECT_EQ(c.Store().stationExists[3], k.loaded ? 1 : 0) << k.name;
    // The load replaces the whole set, so station 1 from Fill is gone once in.dat is loaded.
    EXPECT_EQ(c.Store().stationExists[1], k.loaded ? 0 : 1) << k.name;
    if (k.backupChosen && !k.backupFails) {
      // The backup holds the set from before the open.
      const std::string b = test::ReadFileBytes(c.dir / "backup.dat");
      ASSERT_EQ(b.size(), 1602304u);
      // Station 1's existence word and the seed 99 at register 41001's offset show the backup
      // holds the set from before the open.
      EXPECT_EQ(U32(b, 0), 1u);
      EXPECT_EQ(U16(b, 72 + 2 * 11001), 99);
    }
    if (k.backupFails) {
      // A failed backup adds one message after the question.
      EXPECT_EQ(c.port.messages.size(), 2u) << k.name;
    }
  }
}

}  // namespace
}  // namespace vrx::transfer
