// vrxctl where its files are not what they should be: a FIFO, a device or a
// folder in a file's place, a link another user planted in a shared folder,
// tables that are empty or junk, and command lines that name a folder that
// is not there or a number that does not fit.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cli/vrxctl_options.h"
#include "tests/cli/vrxctl_fixture.h"
#include "tests/support/test_env.h"

namespace vrx {
namespace {

namespace fs = std::filesystem;

// Counts the places where part begins in text; the search resumes one character after each find,
// so overlapping matches count, e.g. Count("aaa", "aa") is 2.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Replaces each {PLACE} and {SET} in args by the paths given, quoted.
std::string Fill(std::string args, const std::string& place, const std::string& set) {
  // Each placeholder is replaced wherever it occurs, PLACE first, then SET; the single quotes keep
  // a path with blanks, such as the settings file's, as one shell word, and an empty place becomes
  // ''.
  for (const auto& [word, path] : {std::pair{"{PLACE}", place}, std::pair{"{SET}", set}})
    for (std::size_t at = args.find(word); at != std::string::npos; at = args.find(word))
      args.replace(at, std::string(word).size(), "'" + path + "'");
  return args;
}

// Each test starts from a parameter set that init writes for stations 1 and 17 into plant.dat,
// with vrxctl's settings kept under the test's own config folder.
class HostileFiles : public test::VrxctlFixture {
 protected:
  void SetUp() override {
    VrxctlFixture::SetUp();
    // Set before init runs, so the settings file that the FIFO case replaces lies under this
    // folder rather than under the fixture's default.
    settingsHome = dir / "config";
    std::string errors;
    // A fatal failure in SetUp ends the test before its body, so no test body runs without a set.
    ASSERT_EQ(Run("init --stations 1=VRXASKK00GC,17=VRXEMPT00G --out {SET}", errors), 0) << errors;
    // The delivered tables give no warning.
    EXPECT_EQ(errors, "");
  }
  // vrxctl offline with {PLACE} and {SET} filled in; the errors apart from
  // the output.
  int Run(const std::string& args, std::string& errors, const std::string& place = {}) {
    // Goes through the fixture's overload that keeps errors apart, so the printed lines land in
    // the member output and only stderr reaches errors.
    return VrxctlFixture::Run(Fill(args, place, set), errors);
  }
  // A table's path under the working folder the fixture passes, in the language2 folder that goes
  // with its --language 2.
  std::string Table(const std::string& name) const { return dir / ("work/file/language2/" + name); }
  const std::string set = dir / "plant.dat";
};

// Each case puts a FIFO, a character device or a folder where a command reads a file and expects a
// refusal that names the kind; exit 0 marks cases where get goes on without the texts or settings,
// and 3 is diff's code for what cannot be compared.
TEST_F(HostileFiles, NothingInAFilesPlaceHoldsACommandUp) {
  enum class Put { Fifo, Device, Folder };
  const std::string settings = dir / "config/Talvenko Systems/VRX loader.conf";
  const struct {
    std::string place;
    Put put;
    std::string args;
    int exitCode;
    std::string message;  // {PLACE} stands for the place
  } cases[] = {
      {dir / "p.dat", Put::Fifo, "list {PLACE} --kind 1", 1,
       "cannot open {PLACE}: a FIFO, not a regular file"},
      {dir / "p.dat", Put::Fifo, "get {PLACE} 1 PBAND", 1, "cannot open {PLACE}: a FIFO"},
      {dir / "p.dat", Put::Fifo, "set {PLACE} 1 PBAND=5.0", 1, "cannot open {PLACE}: a FIFO"},
      {dir / "p.dat", Put::Fifo, "diff {PLACE} {SET}", 3, "cannot open {PLACE}: a FIFO"},
      {dir / "p.dat", Put::Fifo, "copy-station {PLACE} 1 2 2", 1, "cannot open {PLACE}: a FIFO"},
      {dir / "p.dat", Put::Device, "list {PLACE} --kind 1", 1,
       "cannot open {PLACE}: a character device, not a regular file"},
      {dir / "p.dat", Put::Folder, "get {PLACE} 1 PBAND", 1,
       "cannot open {PLACE}: a folder, not a regular file"},
      {Table("NameStringTBL.csv"), Put::Fifo, "get {SET} 1 PBAND", 0,
       "{PLACE}: cannot be read: a FIFO, not a regular file"},
      {Table("AddContList.csv"), Put::Fifo, "init --stations 1=VRXASKK00GC --out {SET}", 1,
       "{PLACE}: cannot be read: a FIFO, not a regular file"},
      {Table("DataTrendDefine.csv"), Put::Fifo, "trend --count 1", 1,
       "cannot read {PLACE}: a FIFO, not a regular file"},
      {settings, Put::Fifo, "get {SET} 1 PBAND", 0,
       "the settings file {PLACE} is a FIFO, not a regular file"},
  };
  // The set's bytes before any case, compared after each run: no case may change them.
  const std::string setBytes = test::ReadFileBytes(set);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " with " + c.place);
    // Tables and the settings file may exist already; their bytes are kept here and written back
    // at the end of the case, so later cases find them as delivered.
    const bool existed = fs::exists(c.place);
    const std::string kept = existed ? test::ReadFileBytes(c.place) : std::string();
    fs::create_directories(fs::path(c.place).parent_path());
    // Removed first, since mkfifo, create_symlink and create_directory fail on a path that is
    // taken.
    fs::remove(c.place);
    switch (c.put) {
      // Opening a FIFO for reading blocks until a writer comes, so a command that opened it
      // without checking would hang until the test's time-out.
      case Put::Fifo: ASSERT_EQ(::mkfifo(c.place.c_str(), 0600), 0); break;
      // A link to /dev/zero makes the place a character device whose reads never reach an end.
      case Put::Device: fs::create_symlink("/dev/zero", c.place); break;
      case Put::Folder: fs::create_directory(c.place); break;
    }
    std::string errors;
    EXPECT_EQ(Run(c.args, errors, c.place), c.exitCode) << errors;
    std::string message = c.message;
    // Each message holds {PLACE} once, and it is replaced by the place's path.
    message.replace(message.find("{PLACE}"), 7, c.place);
    EXPECT_NE(errors.find(message), std::string::npos) << errors;
    // fs::status follows the link, so the Device case reads as a character device; any other type
    // means vrxctl replaced the entry.
    EXPECT_EQ(fs::status(c.place).type(), c.put == Put::Fifo     ? fs::file_type::fifo
                                          : c.put == Put::Folder ? fs::file_type::directory
                                                                 : fs::file_type::character);
    EXPECT_TRUE(test::ReadFileBytes(set) == setBytes) << "the set stays as it was";
    // The FIFO, link or folder goes, and a file that was there before gets its bytes back.
    fs::remove(c.place);
    if (existed) test::WriteFileBytes(c.place, kept);
  }
}

// Each case writes contents into one table and runs a command. It then checks that the message
// starts with "vrxctl: ", that the table's path appears exactly once in the errors, and that
// new.dat exists only after an init that succeeded.
TEST_F(HostileFiles, BrokenTablesAreNamedOnceWithTheirLineAndInitWritesNothing) {
  // A fixed seed gives the same 4000 bytes of junk on every run.
  std::mt19937 random(24);
  std::string junk(4000, '\0');
  for (char& b : junk) b = static_cast<char>(random() & 0xFF);
  std::string renamedRow = test::ReadFileBytes(Table("AddContList.csv"));
  // Only the first ",PBAND," is renamed, keeping the table's length; PBAND, still listed in
  // FunctionList.csv, then has no row in the table, and the cases expect this to be named at the
  // outline's line.
  renamedRow.replace(renamedRow.find(",PBAND,"), 7, ",PBxND,");
  const std::string newSet = dir / "new.dat";
  const std::string init = "init --stations 1=VRXASKK00GC --out '" + newSet + "'";
  const struct {
    std::string table;
    std::string contents;
    std::string args;
    int exitCode;
    std::string message;  // {TABLE}: the table's path, {LIST}: the outline's
  } cases[] = {
      {"AddContList.csv", "", init, 1, "{TABLE}: is empty"},
      {"AddContList.csv", "", "list {SET} --kind 1", 0, "{TABLE}: is empty"},
      {"AddContList.csv", junk, init, 1, "{LIST}:4: PV and "},
      {"AddContList.csv", renamedRow, init, 1,
       "{LIST}:42: PBAND is not in {TABLE}; its row stays empty"},
      {"AddContList.csv", renamedRow, "get {SET} 1 SV", 0, "{LIST}:42: PBAND is not in {TABLE}"},
      {"NameStringTBL.csv", junk, "set {SET} 1 SV=25.0", 1,
       "{TABLE}:1: holds no texts: each line must be \"number,text\" and end in CR LF"},
      // The factory defaults do not come from the texts.
      {"NameStringTBL.csv", junk, init, 0, "{TABLE}:1: holds no texts"},
      {"NameStringTBL.csv", "", "get {SET} 1 SV", 0, "{TABLE}: is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args + " with " + c.table + " of " + std::to_string(c.contents.size()) +
                 " bytes");
    const std::string path = Table(c.table);
    const std::string kept = test::ReadFileBytes(path);
    test::WriteFileBytes(path, c.contents);
    std::string errors;
    EXPECT_EQ(Run(c.args, errors), c.exitCode) << errors;
    std::string message = c.message;
    // Each placeholder is replaced at most once; a message without one is compared as written.
    for (const auto& [word, with] :
         {std::pair{"{TABLE}", path}, std::pair{"{LIST}", Table("FunctionList.csv")}})
      if (const std::size_t at = message.find(word); at != std::string::npos)
        message.replace(at, std::string(word).size(), with);
    EXPECT_NE(errors.find("vrxctl: " + message), std::string::npos) << errors;
    // Counts the table's path over all of stderr, so the same broken table named twice, say once
    // per line or per step, fails the case.
    EXPECT_EQ(Count(errors, path), 1u) << "once per table\n" << errors;
    // The only case expected to leave a file is init with junk texts, which exits 0; every init
    // that fails must leave none.
    EXPECT_EQ(fs::exists(newSet), c.args == init && c.exitCode == 0);
    fs::remove(newSet);
    // The delivered table is written back so the next case starts from it.
    test::WriteFileBytes(path, kept);
  }
}

TEST_F(HostileFiles, ALinkAnotherUserPlantedInASharedFolderIsNamedAndNotWrittenThrough) {
  // Giving a link another owner needs root. In a sticky, world-writable folder a link owned by
  // another user points at victim.dat; each writing command must exit 1 naming the link, and leave
  // the victim's bytes and the link itself as they were.
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user needs root to be made";
  fs::create_directories(dir / "shared");
  // 01777 lets anyone write into the folder and sets the sticky bit, as a shared temporary folder
  // has.
  ASSERT_EQ(::chmod((dir / "shared").c_str(), 01777), 0);
  const std::string victim = dir / "victim.dat";
  const std::string link = dir / "shared/plant.dat";
  test::WriteFileBytes(victim, "precious");
  fs::create_symlink(victim, link);
  // lchown changes the owner of the link itself, not of the file it points at, to an id other than
  // root's.
  ASSERT_EQ(::lchown(link.c_str(), 65534, 65534), 0);
  for (const std::string args :
       {"set {SET} 1 PBAND=5.0 --out {PLACE}", "upload --stations 1 --out {PLACE}",
        "copy-channel {SET} 1 1 2 2 --out {PLACE}"}) {
    SCOPED_TRACE(args);
    std::string errors;
    EXPECT_EQ(Run(args, errors, link), 1) << errors;
    EXPECT_NE(
        errors.find("cannot write " + link + ": the link " + link + " belongs to another user"),
        std::string::npos)
        << errors;
    EXPECT_EQ(test::ReadFileBytes(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  }
}

TEST_F(HostileFiles, CommandLinesSayWhatIsWrong) {
  const struct {
    std::string args;
    int exitCode;
    std::string message;
  } cases[] = {
      // A folder typed wrong is not made and filled.
      {"--workdir '" + dir / "mistyped" + "' list {SET} --kind 1", 1,
       "The working folder " + dir / "mistyped" + " does not exist"},
      {"--workdir {SET} list {SET} --kind 1", 1, "The working folder " + set + " is not a folder"},
      // A negative number is a value, not an option.
      {"write 1 40001 -32769", 2,
       "VALUE -32769 is not a 16-bit number: out of range -32768..65535"},
      {"write 1 40001 65536", 2, "VALUE 65536 is not a 16-bit number: out of range"},
      {"write 1 40001 -99999999999999999999999", 2, "out of range -32768..65535"},
      {"write 1 40001 -1x", 2, "VALUE -1x is not a 16-bit number\n"},
      {"read -1 40001", 2, "STATION must be 1..32"},
      {"copy-channel {SET} 1 -1 2 2", 2, "FROM must be 1..4, not -1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    std::string errors;
    EXPECT_EQ(Run(c.args, errors), c.exitCode) << errors;
    EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    // No case may fail as an unknown option, so a word that starts with '-' and a digit, as in
    // -32769, -1x and -1, is read as a value.
    EXPECT_EQ(errors.find("unknown option"), std::string::npos) << errors;
  }
  // The mistyped working folder is still absent after the run: vrxctl does not make it.
  EXPECT_FALSE(fs::exists(dir / "mistyped"));
}

// A folder in the line lock's place: every command that talks to the modules
// refuses before it goes near the line, and no command that works on files
// needs the lock.
TEST_F(HostileFiles, NoCommandTalksToTheModulesWithoutTheLineLock) {
  // A folder in the place of the runtime folder's lock file cannot be opened as a file, so a
  // command that needs the lock fails before it touches the line.
  fs::create_directory(dir / "run/COM_HANDLE.lock");
  const struct {
    std::string args;  // {PLACE}: a file that is not there yet
    bool talksToModules;
  } cases[] = {
      {"read 1 40001", true},
      {"write 1 40001 5", true},
      {"upload --stations 1 --out {PLACE}", true},
      {"download {SET} --stations 1", true},
      {"status", true},
      {"diff {SET}", true},
      {"set 1 PBAND=5.0", true},
      {"get 1 PBAND", true},
      {"trend --count 1", true},
      {"diff {SET} {SET}", false},
      {"set {SET} 1 PBAND=5.0", false},
      {"get {SET} 1 PBAND", false},
      {"list {SET} --kind 1", false},
      {"init --stations 1=VRXASKK00GC --out {PLACE}", false},
      {"copy-channel {SET} 1 1 2 2", false},
      {"copy-station {SET} 1 2 2", false},
      {"move-station {SET} 1 2", false},
  };
  // The first word of each case, checked at the end against every command vrxctl declares.
  std::set<std::string> tried;
  const std::string setBytes = test::ReadFileBytes(set);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    tried.insert(c.args.substr(0, c.args.find(' ')));
    // The set is rewritten before each case because several file commands edit it in place.
    test::WriteFileBytes(set, setBytes);
    std::string errors;
    // new.dat is the place for upload and init; it is removed after each case so init always
    // writes a file that was not there.
    const int rc = Run(c.args, errors, dir / "new.dat");
    const bool refused = errors.find("vrxctl: cannot open the line lock: ") != std::string::npos;
    EXPECT_EQ(refused, c.talksToModules) << errors;
    // File commands must exit 0 with neither a lock nor a line, the line being the fixture's
    // missing device.
    EXPECT_EQ(rc, c.talksToModules ? 1 : 0) << errors;
    fs::remove(dir / "new.dat");
  }
  // A command in CommandNames with no case here fails the test.
  for (const std::string& command : cli::CommandNames())
    EXPECT_TRUE(tried.count(command)) << command << " is not tried";
}

}  // namespace
}  // namespace vrx
