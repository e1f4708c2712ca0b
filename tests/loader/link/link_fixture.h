#pragma once
// A loader context whose port is a fake line served by a TestSlave, on a
// manual clock, with a private working folder and runtime folder.
#include <sys/stat.h>

#include <memory>

#include "loader/core/loader_context.h"
#include "platform/fake_serial_device.h"
#include "platform/scripted_user_port.h"
#include "tests/loader/link/test_slave.h"
#include "tests/support/test_env.h"

namespace vrx::link::test {

struct FakeLineFixture {
  platform::ManualClock clock;
  std::shared_ptr<platform::FakeLine> line = std::make_shared<platform::FakeLine>(&clock);
  TestSlave slave;

  FakeLineFixture() {
    line->SetResponder([this](platform::FakeLine& l, const Bytes& written) {
      if (auto reply = slave.Answer(written)) l.SendFrame(*reply);
    });
  }
  // An open device on the line, as a transaction gets it.
  std::unique_ptr<platform::FakeSerialDevice> OpenDevice() {
    auto d = std::make_unique<platform::FakeSerialDevice>(line);
    d->Open("/dev/fake", {});
    return d;
  }
  // Replaces the slave: every write is answered with these frames.
  void AnswerWith(std::vector<Bytes> frames) {
    line->SetResponder([frames](platform::FakeLine& l, const Bytes&) {
      for (const auto& f : frames) l.SendFrame(f);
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
