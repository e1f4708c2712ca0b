#pragma once
// A loader context whose port is a fake line served by a TestSlave, on a
// manual clock, with a private working folder and runtime folder.
#include <sys/stat.h>

#include <memory>
#include <vector>

#include "loader/app/loader_context.h"
#include "platform/fake_serial_device.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/link/test_slave.h"
#include "tests/support/test_env.h"

namespace vrx::link::test {

struct FakeLineFixture {
  platform::ManualClock clock;
  std::shared_ptr<platform::FakeLine> line = std::make_shared<platform::FakeLine>(&clock);
  TestSlave slave;

  // Where replies are cut into pieces that arrive a moment apart (offsets
  // into each frame; those outside it are passed over). Empty: each frame
  // arrives in one piece.
  std::vector<std::size_t> cuts;

  FakeLineFixture() {
    line->SetResponder([this](platform::FakeLine& l, const Bytes& written) {
      if (auto reply = slave.Answer(written)) Deliver(l, *reply);
    });
  }
  // Sends a frame in the pieces `cuts` gives, then falls silent.
  void Deliver(platform::FakeLine& l, const Bytes& frame) const {
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
      if (cut <= from || cut >= frame.size()) continue;
      l.Send(
          Bytes(frame.begin() + static_cast<long>(from), frame.begin() + static_cast<long>(cut)));
      l.Split();
      from = cut;
    }
    l.SendFrame(Bytes(frame.begin() + static_cast<long>(from), frame.end()));
  }
  // An open device on the line, as a transaction gets it.
  std::unique_ptr<platform::FakeSerialDevice> OpenDevice() {
    auto d = std::make_unique<platform::FakeSerialDevice>(line);
    d->Open("/dev/fake", {});
    return d;
  }
  // Replaces the slave: every write is answered with these frames.
  void AnswerWith(std::vector<Bytes> frames) {
    line->SetResponder([this, frames](platform::FakeLine& l, const Bytes&) {
      for (const auto& f : frames) Deliver(l, f);
    });
  }
};

struct ContextFixture : FakeLineFixture {
  vrx::test::TempDir tmp;
  vrx::test::ScopedEnv runtime{"VRX_RUNTIME_DIR", tmp / "run"};
  platform::ScriptedUserPort user;
  core::LoaderContext ctx;

  ContextFixture() {
    ctx.paths.workDir = tmp.Path();
    ::mkdir((tmp / "DATA").c_str(), 0755);
    ctx.clock = &clock;
    ctx.port = &user;
    ctx.link.makeDevice = [this] { return std::make_unique<platform::FakeSerialDevice>(line); };
  }
  std::string Log() const { return vrx::test::ReadFileBytes(tmp / "DATA/TIMELOG.txt"); }
};

}  // namespace vrx::link::test
