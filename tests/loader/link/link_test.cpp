/*
 * Tests of the link calls that read and write register blocks through a loader context, each run
 * against a fake line whose TestSlave serves station 3. The calls decide from the online flag and
 * any port handle already held whether to open, reuse or close the port themselves. Each call is
 * tried a second time unless the module refused it, and in debug mode every failed attempt is
 * logged to DATA/TIMELOG.txt. The final result decides what is kept as the transfer's error, and
 * every transaction runs under a lock that its owning thread may take again. The checks read the
 * line's counters, the slave's registers, the user's messages and the log file.
 */
#include "loader/link/link.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <future>
#include <set>
#include <vector>

#include "loader/link/serial_port.h"
#include "tests/loader/link/link_fixture.h"

namespace vrx::link {
namespace {

using test::Bytes;
using test::Hex;
using test::WithCrc;

// Station 3 is added so that the default Read has someone to answer, and text 100 is parsed so
// that a port that cannot be opened has a message to show.
struct LinkFixture : test::ContextFixture {
  LinkFixture() {
    slave.AddStation(3);
    // The port-open test below expects the message to begin with this text, ended by a plain
    // newline.
    ctx.textTable.Parse("100,The COM port cannot be opened.\r\n", "");
  }
  // The count handed to LinkRead is in bytes, two per register, so three values ask for 6 bytes
  // starting at reg.
  int Read(std::vector<std::uint16_t>& values, int reg = 40001, int station = 3) {
    return LinkRead(ctx.link, station, 2 * static_cast<int>(values.size()), values, reg);
  }
};

// The slave's unset registers read back as their own numbers, which is why 40011 gives 40011,
// 40012 and 40013.
TEST(LinkCall, OnlineWithNoPortOpensReadsAndClosesThePort) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  f.ctx.link.portOverride = "/dev/ttyFAKE0";
  std::vector<std::uint16_t> values(3);
  ASSERT_EQ(f.Read(values, 40011), kLinkOk);
  EXPECT_EQ(values, (std::vector<std::uint16_t>{40011, 40012, 40013}));
  EXPECT_EQ(f.line->Opens(), 1);
  EXPECT_EQ(f.line->Closes(), 1);
  EXPECT_EQ(f.line->LastPath(), "/dev/ttyFAKE0");
  EXPECT_EQ(f.line->DtrChanges(), (std::vector<bool>{true, false}))
      << "raised on open, cleared on close";
  // An empty portHandle after the call shows that a port the call opened itself is not left open.
  EXPECT_FALSE(f.ctx.link.portHandle);

  // The same for a write.
  ASSERT_EQ(LinkWrite(f.ctx.link, 3, 2, std::vector<std::uint16_t>{77}, 40020), kLinkOk);
  EXPECT_EQ(f.slave.Get(3, 40020), 77);
  // The line's counters add up over the whole fixture, so the write makes the second open and the
  // second close.
  EXPECT_EQ(f.line->Opens(), 2);
  EXPECT_EQ(f.line->Closes(), 2);
  EXPECT_FALSE(f.ctx.link.portHandle);
}

// A port that OpenLinkPort opened while the thread holds ComHandleGuard belongs to the caller: the
// link calls use it and leave closing it to ClosePort.
TEST(LinkCall, APortOpenedByALongOperationIsUsedAndLeftOpen) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  {
    ComHandleGuard hold(f.ctx.link);  // as a transfer holds it
    ASSERT_EQ(OpenLinkPort(f.ctx.link), kLinkOk);
    // Opens must stay at 1, so a second OpenLinkPort returns kLinkOk without opening the device
    // again.
    ASSERT_EQ(OpenLinkPort(f.ctx.link), kLinkOk) << "a second open keeps the port it has";
    std::vector<std::uint16_t> values(2);
    EXPECT_EQ(f.Read(values), kLinkOk);
    EXPECT_EQ(f.Read(values), kLinkOk);
    EXPECT_TRUE(f.ctx.link.portHandle);
    EXPECT_EQ(f.line->Opens(), 1);
    EXPECT_EQ(f.line->Closes(), 0);
    // Closes is still 0 here, so this ClosePort is the only thing that closes the port and clears
    // DTR.
    ClosePort(f.ctx.link);
  }
  EXPECT_FALSE(f.ctx.link.portHandle);
  EXPECT_EQ(f.line->Closes(), 1);
  EXPECT_FALSE(f.line->Dtr());
}

// onlineFlag is never set here, so no port can be had and the line must record no open.
TEST(LinkCall, OfflineWithNoPortFailsTwiceWithoutTouchingThePort) {
  LinkFixture f;
  f.ctx.comSettings.debugMode = 1;
  std::vector<std::uint16_t> values(1, 5);
  EXPECT_EQ(f.Read(values, 40001), kPortNotOpen);
  EXPECT_EQ(f.line->Opens(), 0);
  // Two identical lines show both attempts of the one call: each failure appends "add=<register>
  // (sts=<code>)" ended by CRLF, with kPortNotOpen logged as 1.
  EXPECT_EQ(f.Log(), "add=40001 (sts=1)\r\nadd=40001 (sts=1)\r\n");

  // Without debug mode nothing is logged.
  f.ctx.comSettings.debugMode = 0;
  // With debugMode 0 the failed call appends nothing, so the log still holds only the earlier two
  // lines.
  EXPECT_EQ(f.Read(values, 40002), kPortNotOpen);
  EXPECT_EQ(f.Log(), "add=40001 (sts=1)\r\nadd=40001 (sts=1)\r\n");
}

// Each case lists the reply to each written request in turn, and the log records one line per
// failed attempt.
TEST(LinkCall, TriedTwiceUnlessRefusedAndTheLastResultCounts) {
  struct Case {
    const char* name;
    std::vector<Bytes> replies;  // to the first and second attempt; empty = silence
    int expected;
    const char* log;
    std::size_t requests;  // requests written
  };
  // good is a CRC-checked reply from station 3 to function 3 carrying 2 bytes, 0x1234. bad carries
  // the same bytes but ends in 00 00 in place of a CRC, and refused is exception 2 to function 3.
  const Bytes good = WithCrc(Hex("03 03 02 12 34"));
  const Bytes bad = Hex("03 03 02 12 34 00 00");
  const Bytes refused = WithCrc(Hex("03 83 02"));
  // "refused" writes one request because exceptions 1 to 3 are not retried. Busy (exception 6,
  // logged as -17) is retried. "fails twice, differently" returns -13 because the last attempt's
  // result counts.
  const Case cases[] = {
      {"fails once, then succeeds", {bad, good}, kLinkOk, "add=40007 (sts=21)\r\n", 2},
      {"succeeds at once", {good}, kLinkOk, "", 1},
      {"fails twice, differently",
       {bad, refused},
       -13,
       "add=40007 (sts=21)\r\nadd=40007 (sts=-13)\r\n",
       2},
      {"no reply twice", {{}, {}}, kNoReply, "add=40007 (sts=20)\r\nadd=40007 (sts=20)\r\n", 2},
      // A refusal (exceptions 1..3) is the module's answer: not asked again.
      {"refused", {refused, good}, -13, "add=40007 (sts=-13)\r\n", 1},
      {"busy, then answers",
       {WithCrc(Hex("03 83 06")), good},
       kLinkOk,
       "add=40007 (sts=-17)\r\n",
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f;
    f.ctx.comSettings.debugMode = 1;
    f.ctx.link.onlineFlag = 1;
    f.ctx.link.words.transferState = TransferState::Uploading;
    // The list is shared so that the responder, which the line keeps a copy of, consumes one reply
    // per write; an empty entry sends nothing and so stands for silence.
    auto replies = std::make_shared<std::vector<Bytes>>(c.replies);
    f.line->SetResponder([replies](platform::FakeLine& l, const Bytes&) {
      if (replies->empty()) return;
      if (!replies->front().empty()) l.SendFrame(replies->front());
      replies->erase(replies->begin());
    });
    std::vector<std::uint16_t> values(1);
    EXPECT_EQ(f.Read(values, 40007), c.expected);
    EXPECT_EQ(f.line->Written().size(), c.requests);
    EXPECT_EQ(f.Log(), c.log);
    if (c.expected == kLinkOk) {
      EXPECT_EQ(values[0], 0x1234);
    }
    // Only a real line fault is kept as the transfer's error.
    const int recorded = c.expected == kNoReply ? kNoReply : 0;
    // Only the call's final result is recorded: a CRC failure followed by success leaves 0, and of
    // these cases only the double silence leaves kNoReply.
    EXPECT_EQ(f.ctx.link.words.transferError.runningError, recorded);
    EXPECT_EQ(f.ctx.link.words.transferError.lastError, recorded);
  }
}

// A port that cannot be opened gives kPortOpenFailed, writes nothing and shows the user a single
// message with an Ok button.
TEST(LinkCall, ThePortThatCannotBeOpenedIsReportedWithText100) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  f.ctx.link.words.transferState = TransferState::Downloading;
  // The device's own error text is passed on, so the message checked below contains both the path
  // and the word dialout.
  f.line->FailOpen(EACCES, platform::OpenErrorText("/dev/ttyUSB0", EACCES));
  std::vector<std::uint16_t> values(1, 9);
  EXPECT_EQ(f.Read(values), kPortOpenFailed);
  EXPECT_TRUE(f.line->Written().empty());
  const auto messages = f.user.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].buttons, platform::Buttons::Ok);
  EXPECT_EQ(messages[0].text.rfind("The COM port cannot be opened.\n", 0), 0u);
  EXPECT_NE(messages[0].text.find("/dev/ttyUSB0"), std::string::npos);
  EXPECT_NE(messages[0].text.find("dialout"), std::string::npos);
  // While downloading, a port that failed to open is one of the line faults kept as the transfer's
  // error.
  EXPECT_EQ(f.ctx.link.words.transferError.runningError, kPortOpenFailed);
  EXPECT_FALSE(f.ctx.link.portHandle);
  // The lock was given back: another thread can take it.
  EXPECT_TRUE(std::async(std::launch::async, [&] {
                const bool taken = f.ctx.link.comHandle.TryLock();
                if (taken) f.ctx.link.comHandle.Unlock();
                return taken;
              }).get());
}

// With commandMode 1 all 20 registers travel in a single request, not the 16 + 4 that
// ReadRegisters splits them into. The request starts with 'Z' and carries station 1 at byte 19 as
// given, although classification 1 would make it 128 on a plain RTU line.
TEST(LinkCall, GatewayModeCarriesTheBlockInOneFrameWithTheStationUnchanged) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  f.ctx.comSettings.commandMode = 1;
  f.ctx.catalogue.classification = catalogue::ClassificationOf(1);
  f.slave.AddStation(1);
  std::vector<std::uint16_t> values(20);
  ASSERT_EQ(LinkRead(f.ctx.link, 1, 40, values, 40101), kLinkOk);
  EXPECT_EQ(values[19], 40120);
  ASSERT_EQ(f.line->Written().size(), 1u);
  EXPECT_EQ(f.line->Written()[0][0], 'Z');
  EXPECT_EQ(f.line->Written()[0][19], 1) << "no 128 in gateway mode";

  std::vector<std::uint16_t> out = {1, 2, 3};
  ASSERT_EQ(LinkWrite(f.ctx.link, 1, 6, out, 40301), kLinkOk);
  EXPECT_EQ(f.slave.Get(1, 40303), 3);
  // A byte count of 8 asks for four registers, but only three values are given, so the write is
  // refused as invalid.
  EXPECT_EQ(LinkWrite(f.ctx.link, 1, 8, out, 40301), kRequestInvalid)
      << "fewer values than the count";
}

// Kept codes are no reply, wrong CRC, -12, -15 and a failed open, and only while uploading or
// downloading. The other refusals (-13, -14) and success are not kept, and neither is anything in
// the Idle or Checking states.
TEST(RecordLinkResult, OnlyLineFaultsOfARunningUploadOrDownloadAreKept) {
  struct Case {
    TransferState state;
    int code;
    bool kept;
  };
  const Case cases[] = {
      {TransferState::Uploading, kNoReply, true},
      {TransferState::Downloading, kReplyCrcWrong, true},
      {TransferState::Uploading, -12, true},
      {TransferState::Uploading, -15, true},
      {TransferState::Uploading, kPortOpenFailed, true},
      {TransferState::Uploading, -13, false},
      {TransferState::Downloading, -14, false},
      {TransferState::Uploading, kLinkOk, false},
      {TransferState::Idle, kNoReply, false},
      {TransferState::Checking, kNoReply, false},
  };
  for (const auto& c : cases) {
    LinkFixture f;
    // Both errors are cleared first so that each case sees only what this one call records.
    f.ctx.link.words.transferError.runningError = 0;
    f.ctx.link.words.transferError.lastError = 0;
    f.ctx.link.words.transferState = c.state;
    RecordLinkResult(f.ctx.link, c.code);
    EXPECT_EQ(f.ctx.link.words.transferError.runningError, c.kept ? c.code : 0)
        << "state " << static_cast<int>(c.state) << " code " << c.code;
    EXPECT_EQ(f.ctx.link.words.transferError.lastError, c.kept ? c.code : 0);
  }
}

// ReadOneRegister stores the register on success. On any failure it stores 0xD8F1, whether the
// module refused the read or there was no port.
TEST(ReadOneRegister, GivesTheValueOr0xD8F1) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  f.slave.Set(3, 40042, 0x0102);
  std::uint16_t value = 0;
  EXPECT_EQ(ReadOneRegister(f.ctx.link, 3, 40042, value), kLinkOk);
  EXPECT_EQ(value, 0x0102);
  f.slave.Refuse(3, 40042);
  EXPECT_EQ(ReadOneRegister(f.ctx.link, 3, 40042, value), -13);
  EXPECT_EQ(value, 0xD8F1);
  f.ctx.link.onlineFlag = 0;
  value = 1;
  EXPECT_EQ(ReadOneRegister(f.ctx.link, 3, 40042, value), kPortNotOpen);
  // 55537 is 0xD8F1 written in decimal.
  EXPECT_EQ(value, 55537);
}

// The com handle is not open before the first call: the first transaction opens it itself.
TEST(ComHandle, EveryTransactionRunsUnderTheLockWhichItsOwnerMayTakeAgain) {
  LinkFixture f;
  f.ctx.link.onlineFlag = 1;
  ASSERT_FALSE(f.ctx.link.comHandle.IsOpen());
  // While the reply is on its way, another thread must not get the lock.
  std::vector<bool> freeDuringTransaction;
  // The responder runs while the transaction waits for its reply, so a TryLock from another thread
  // at that moment must fail.
  f.line->SetResponder([&](platform::FakeLine& l, const Bytes& w) {
    freeDuringTransaction.push_back(std::async(std::launch::async, [&] {
                                      const bool taken = f.ctx.link.comHandle.TryLock();
                                      if (taken) f.ctx.link.comHandle.Unlock();
                                      return taken;
                                    }).get());
    if (auto reply = f.slave.Answer(w)) l.SendFrame(*reply);
  });
  std::vector<std::uint16_t> values(1);
  ASSERT_EQ(f.Read(values), kLinkOk);
  EXPECT_TRUE(f.ctx.link.comHandle.IsOpen()) << "opened on first use";
  EXPECT_EQ(freeDuringTransaction, (std::vector<bool>{false}));

  // A thread that holds the lock runs its own link calls.
  ComHandleGuard outer(f.ctx.link);
  ComHandleGuard inner(f.ctx.link);
  EXPECT_EQ(f.Read(values), kLinkOk);
  EXPECT_EQ(LinkWrite(f.ctx.link, 3, 2, values, 40001), kLinkOk);
}

// The first fixture leaves paths.runtimeDir unset; ContextFixture has pointed VRX_RUNTIME_DIR at
// tmp/run. A second OpenComHandle on an open handle also returns 0.
TEST(ComHandle, OpenComHandleUsesTheContextsRuntimeFolderOrFindsOne) {
  LinkFixture f;
  EXPECT_EQ(OpenComHandle(f.ctx.link), 0);
  EXPECT_TRUE(f.ctx.link.comHandle.IsOpen());
  EXPECT_EQ(OpenComHandle(f.ctx.link), 0) << "already open";

  LinkFixture g;
  ::mkdir((g.tmp / "rt2").c_str(), 0700);
  // With runtimeDir set, the lock file COM_HANDLE.lock must appear in that folder.
  g.ctx.paths.runtimeDir = g.tmp / "rt2";
  EXPECT_EQ(OpenComHandle(g.ctx.link), 0);
  EXPECT_EQ(::access((g.tmp / "rt2/COM_HANDLE.lock").c_str(), F_OK), 0);
}

TEST(LogFailedAttempt, AppendsTheLineAndDropsItWhenTheLogCannotBeOpened) {
  LinkFixture f;
  // debugMode 2 logs as well, and the code is written as given, including negative codes and 255.
  f.ctx.comSettings.debugMode = 2;
  LogFailedAttempt(f.ctx.link, -13, 40114);
  LogFailedAttempt(f.ctx.link, 255, 30241);
  EXPECT_EQ(f.Log(), "add=40114 (sts=-13)\r\nadd=30241 (sts=255)\r\n");

  // With no DATA folder under workDir the line is dropped without an error, and no folder is
  // created for it.
  f.ctx.paths.workDir = f.tmp / "missing";  // no DATA folder
  LogFailedAttempt(f.ctx.link, 20, 40001);
  EXPECT_FALSE(std::filesystem::exists(f.tmp / "missing"));
}

// Each named code must have non-empty text of its own, not the "result N" fallback.
TEST(LinkResultText, EveryCodeHasItsOwnText) {
  const int named[] = {kLinkOk,
                       kPortOpenFailed,
                       kPortNotOpen,
                       kGatewayNoReply,
                       kRequestNotWritten,
                       kRequestInvalid,
                       kNoReply,
                       kReplyCrcWrong,
                       kReplyOtherAddress,
                       kEchoValueWrong,
                       -12,
                       -13,
                       -14,
                       kByteCountWrong};
  std::set<std::string> texts;
  for (int code : named) {
    const std::string text = LinkResultText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find("result "), std::string::npos) << code << ": " << text;
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(named)) << "no two codes share a text";
  EXPECT_EQ(LinkResultText(-13), "exception 2: illegal data address");
  // -11 - 99 is -110, and it reads as exception 99: a code of -11 - n is exception n, as -13 is
  // exception 2.
  EXPECT_EQ(LinkResultText(-11 - 99), "exception 99");
  EXPECT_EQ(LinkResultText(7), "gateway status 7");
  EXPECT_EQ(LinkResultText(1000), "result 1000");
}

}  // namespace
}  // namespace vrx::link
