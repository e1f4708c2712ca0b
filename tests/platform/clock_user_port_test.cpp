/*
 * Checks the default clock and the scripted user port. The clock is one shared instance; it sleeps
 * at least as long as asked, and its ticks never go back. The port hands out queued answers first
 * in, first out, whatever the buttons. Once the queue is empty, Ok boxes get Ok and other boxes
 * get the default answer. The port records every message, file dialog title, meter position and
 * status text. It also keeps its queue and records whole when several threads call it at once.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/scripted_user_port.h"

namespace vrx::platform {
namespace {

TEST(Clock, SystemClockSleepsAtLeastAsLongAsAsked) {
  Clock& clock = DefaultClock();
  EXPECT_EQ(&clock, &DefaultClock());
  const std::uint64_t start = clock.TickCount();
  clock.SleepMs(30);
  const std::uint64_t end = clock.TickCount();
  // The tick count is in milliseconds here, so a 30 ms sleep moves it by at least 30.
  EXPECT_GE(end - start, 30u);
  EXPECT_GE(clock.TickCount(), end);
}

TEST(ScriptedUserPort, AnswersFromTheQueueThenTheDefault) {
  ScriptedUserPort port;
  port.QueueAnswer(Answer::Yes);
  port.QueueAnswer(Answer::Cancel);
  // Queued answers come out in the order they were queued, even where Cancel is not among the
  // buttons.
  EXPECT_EQ(port.Message("one", Buttons::YesNoCancel, Icon::Question), Answer::Yes);
  EXPECT_EQ(port.Message("two", Buttons::Ok, Icon::Error, "cap"), Answer::Cancel);
  // Queue empty: Ok boxes give Ok, others the default (No until set).
  EXPECT_EQ(port.Message("three", Buttons::Ok, Icon::Information), Answer::Ok);
  EXPECT_EQ(port.Message("four", Buttons::YesNo, Icon::Question), Answer::No);
  port.SetDefaultAnswer(Answer::Retry);
  EXPECT_EQ(port.Message("five", Buttons::RetryCancel, Icon::Warning), Answer::Retry);

  const auto m = port.Messages();
  ASSERT_EQ(m.size(), 5u);
  EXPECT_EQ(m[1].text, "two");
  EXPECT_EQ(m[1].caption, "cap");
  EXPECT_EQ(m[1].buttons, Buttons::Ok);
  EXPECT_EQ(m[1].icon, Icon::Error);
  EXPECT_EQ(m[1].answer, Answer::Cancel);
  // m[3] is "four", answered from the default No before SetDefaultAnswer changed it.
  EXPECT_EQ(m[3].answer, Answer::No);
}

TEST(ScriptedUserPort, RecordsFileChoicesMeterAndStatus) {
  ScriptedUserPort port;
  // The code page is CP932 until it is set.
  EXPECT_EQ(port.CodePage(), "CP932");
  port.SetCodePage("CP1252");
  EXPECT_EQ(port.CodePage(), "CP1252");
  port.QueueFile("/w/file/a.dat");
  const FileFilter filter{"Parameter file (*.dat)", "*.dat"};
  EXPECT_EQ(port.ChooseOpenFile("Open", filter, "/w"), "/w/file/a.dat");
  // With no file queued, a file choice returns an empty path, which stands for cancel; its title
  // is still recorded.
  EXPECT_EQ(port.ChooseSaveFile("Save", filter, "dat", "/w"), "");  // nothing queued: cancel
  EXPECT_EQ(port.FileDialogTitles(), (std::vector<std::string>{"Open", "Save"}));
  port.MeterPosition(0);
  port.MeterPosition(50);
  port.StatusText("COM1 19200");
  EXPECT_EQ(port.MeterPositions(), (std::vector<int>{0, 50}));
  EXPECT_EQ(port.StatusTexts(), std::vector<std::string>{"COM1 19200"});
}

TEST(ScriptedUserPort, WorkersMayCallItTogether) {
  ScriptedUserPort port;
  constexpr int kThreads = 4, kCalls = 500;
  // The test queues 1000 Yes answers for 2000 calls, so half of the calls fall through to the
  // default No.
  for (int i = 0; i < kThreads * kCalls / 2; ++i) port.QueueAnswer(Answer::Yes);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kCalls; ++i) {
        port.Message("m", Buttons::YesNo, Icon::Question);
        port.MeterPosition(i % 101);
      }
    });
  for (auto& t : threads) t.join();
  const auto m = port.Messages();
  ASSERT_EQ(m.size(), std::size_t{kThreads * kCalls});
  int yes = 0;
  for (const auto& call : m) yes += call.answer == Answer::Yes ? 1 : 0;
  EXPECT_EQ(yes, kThreads * kCalls / 2);  // each queued answer used exactly once
  EXPECT_EQ(port.MeterPositions().size(), std::size_t{kThreads * kCalls});
}

}  // namespace
}  // namespace vrx::platform
