// Upload and download of the full line (data/sim/full-line.txt: control
// positions 1..16, event positions 17..32) through the transfer engine
// against vrx-sim at 19200 bit/s with a 2 ms module turnaround, each run once
// and set against the floor the line and the engine's required waits allow.
//
// The floor is counted from the traffic the engine really exchanges, not
// from a second model of its run forming: the port is a TermiosSerialDevice
// on the sim's pty wrapped in a recorder (ctx.link.makeDevice) and the clock
// is the system clock wrapped likewise (ctx.clock). Every request written,
// every reply byte read and every sleep is recorded, so runs of at most 16
// registers per usage map, version cuts and registers a module refuses are
// exactly what went over the line. Per request:
//   wire = (request + reply bytes) x 10 bits / 19200 (8N1)
//        + 3.5 character times of silence that end the request at the
//          module + the module's 2 ms turnaround;
//   required waits: 10 ms before an identity read (13 registers from the
//        model code register), 10 ms before a version read (4 registers from
//        the version register; only when the store does not know the
//        station's version yet), 50 ms before each run written by the block
//        transfer;
//   after a write the Modbus layer sleeps (WriteRegisters, 50 ms) before it
//        looks for the echo; that sleep is taken from the clock between the
//        write and the first read, so it counts only where the code waits.
//        It runs while the request, the turnaround and the echo are on the
//        line, so such a request costs max(wire, sleep), not their sum.
// Plus 10 ms before and 10 ms after each station's holding-register block.
// The preparation of a download writes register 40114 of every station and
// the special registers of stations 1..16 one at a time: single writes with
// the Modbus layer's sleep but without the run wait.
//
// The link's second attempt at a request whose first attempt was refused or
// not answered is left out of the floor: it is accounted as retry_s.
//
// measured = floor + line_excess + retry + host_excess, where
//   line_excess_s: request to the last byte of its reply beyond its floor
//                  (the simulator's pacing and wake-ups, reply collection);
//   retry_s:       the second attempts, with the time before them;
//   host_excess_s: time between transactions beyond the required waits
//                  (sleep overshoot, the engine's own work and waits).
// Also counted: requests (all, retries included), exceptions (refusals),
// retries, unanswered, engine_sleep_s (every sleep the engine asked for).
//
// The download sends what an upload of the same session brought in, so the
// values are the modules' own and the versions are known (no version reads).
// VRX_TRANSFER_TRACE=FOLDER writes every transaction of a run to
// FOLDER/upload.txt and FOLDER/download.txt.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "bench/sim_process.h"
#include "loader/app/loader_context.h"
#include "loader/catalogue/definition_tables.h"
#include "loader/catalogue/station_store.h"
#include "loader/link/link.h"
#include "loader/link/station_io.h"
#include "loader/transfer/transfer_engine.h"
#include "platform/clock.h"
#include "platform/regular_file.h"
#include "platform/scripted_user_port.h"
#include "platform/serial_device.h"

namespace {

using vrx::bench::BinDir;
using vrx::bench::Sim;

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

constexpr int kBaud = 19200;
constexpr double kCharS = 10.0 / kBaud;         // one 8N1 character
constexpr double kSilenceS = 3.5 * kCharS;      // end of a request at the module
constexpr double kTurnaroundS = 0.002;          // --turnaround-ms 2
constexpr double kIdentityWaitS = 0.010;        // before the model code read
constexpr double kVersionWaitS = 0.010;         // before the version read
constexpr double kBlockWaitsS = 0.010 + 0.010;  // around a station's holding block
constexpr double kRunWriteWaitS = 0.050;        // before each run written

fs::path ShareDir() {
  return (BinDir() / "../share/vrx-loader").lexically_normal();
}
fs::path LineFile() {
  return ShareDir() / "sim" / "full-line.txt";
}

// STATION,MODEL_CODE,... lines of a line description; model codes padded to
// the 13 cells a module reports.
std::vector<std::pair<int, std::string>> ReadLine(const fs::path& file) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::stringstream fields(line);
    std::string station, model;
    if (!std::getline(fields, station, ',') || !std::getline(fields, model, ',')) continue;
    const auto first = model.find_first_not_of(" \t");
    const auto last = model.find_last_not_of(" \t\r");
    if (first == std::string::npos) continue;
    model = model.substr(first, last - first + 1);
    model.resize(vrx::transfer::kModelCells, ' ');
    out.emplace_back(std::stoi(station), model);
  }
  return out;
}

// One request and its reply as they passed the port.
struct Transaction {
  std::vector<std::uint8_t> request;
  std::vector<std::uint8_t> reply;
  bool inBlock = false;        // sent while a station's block transfer ran
  double sleepAfterSendS = 0;  // slept between the write and the first read
  Steady::time_point sent;
  Steady::time_point lastByte;
};

// The traffic and the sleeps of one transfer.
class Recorder {
 public:
  // The engine's CurrentStation: non-zero while a block transfer runs.
  void Watch(const std::atomic<int>* currentStation) { currentStation_ = currentStation; }

  void Sent(const std::uint8_t* data, std::size_t n) {
    std::lock_guard lock(mutex_);
    Transaction t;
    t.request.assign(data, data + n);
    t.inBlock = currentStation_ && currentStation_->load() != 0;
    t.sent = t.lastByte = Steady::now();
    log_.push_back(std::move(t));
    awaitingRead_ = true;
  }
  // A request the port did not take whole, with the port's reason.
  void WriteFailed(long written, std::size_t size, const std::string& why) {
    std::lock_guard lock(mutex_);
    failures_ +=
        std::to_string(written) + " of " + std::to_string(size) + " bytes written (" + why + "); ";
  }
  std::string Failures() const {
    std::lock_guard lock(mutex_);
    return failures_;
  }
  void ReadCalled() {
    std::lock_guard lock(mutex_);
    awaitingRead_ = false;
  }
  void Received(const std::uint8_t* data, std::size_t n) {
    std::lock_guard lock(mutex_);
    if (log_.empty() || n == 0) return;
    log_.back().reply.insert(log_.back().reply.end(), data, data + n);
    log_.back().lastByte = Steady::now();
  }
  void Slept(std::uint32_t ms) {
    std::lock_guard lock(mutex_);
    sleptS_ += ms / 1000.0;
    if (awaitingRead_ && !log_.empty()) log_.back().sleepAfterSendS += ms / 1000.0;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    log_.clear();
    failures_.clear();
    sleptS_ = 0;
    awaitingRead_ = false;
  }
  std::vector<Transaction> Log() const {
    std::lock_guard lock(mutex_);
    return log_;
  }
  double SleptS() const {
    std::lock_guard lock(mutex_);
    return sleptS_;
  }

 private:
  const std::atomic<int>* currentStation_ = nullptr;
  mutable std::mutex mutex_;
  std::vector<Transaction> log_;
  std::string failures_;
  double sleptS_ = 0;
  bool awaitingRead_ = false;
};

// The termios port on the pty, telling the recorder what passes.
class RecordingDevice final : public vrx::platform::SerialDevice {
 public:
  explicit RecordingDevice(Recorder& rec) : rec_(rec) {}
  int Open(const std::string& path, const vrx::platform::SerialSettings& s) override {
    return dev_.Open(path, s);
  }
  bool IsOpen() const override { return dev_.IsOpen(); }
  long Write(const std::uint8_t* data, std::size_t size, int timeoutMs) override {
    const long n = dev_.Write(data, size, timeoutMs);
    if (n > 0) rec_.Sent(data, static_cast<std::size_t>(n));
    if (n != static_cast<long>(size)) rec_.WriteFailed(n, size, dev_.LastError());
    return n;
  }
  long Read(std::uint8_t* data, std::size_t size, int timeoutMs) override {
    rec_.ReadCalled();
    const long n = dev_.Read(data, size, timeoutMs);
    if (n > 0) rec_.Received(data, static_cast<std::size_t>(n));
    return n;
  }
  long ReadAvailable(std::uint8_t* data, std::size_t size, int timeoutMs) override {
    rec_.ReadCalled();
    const long n = dev_.ReadAvailable(data, size, timeoutMs);
    if (n > 0) rec_.Received(data, static_cast<std::size_t>(n));
    return n;
  }
  int SetDtr(bool on) override { return dev_.SetDtr(on); }
  void Close() override { dev_.Close(); }
  std::string LastError() const override { return dev_.LastError(); }
  bool LineGone() const override { return dev_.LineGone(); }

 private:
  Recorder& rec_;
  vrx::platform::TermiosSerialDevice dev_;
};

// The real clock, telling the recorder every sleep.
class RecordingClock final : public vrx::platform::Clock {
 public:
  explicit RecordingClock(Recorder& rec) : rec_(rec) {}
  std::uint64_t TickCount() override { return vrx::platform::DefaultClock().TickCount(); }
  void SleepMs(std::uint32_t ms) override {
    rec_.Slept(ms);
    vrx::platform::DefaultClock().SleepMs(ms);
  }

 private:
  Recorder& rec_;
};

std::size_t ExpectedReplyLength(const std::vector<std::uint8_t>& request) {
  if (request.size() < 6) return 0;
  switch (request[1]) {
    case 3:
    case 4: return 5 + 2 * static_cast<std::size_t>((request[4] << 8) | request[5]);
    case 6:
    case 16: return 8;
    default: return 0;
  }
}

bool Answered(const Transaction& t) {
  return t.reply.size() >= 2 && (t.reply[1] & 0x80) == 0 &&
         t.reply.size() == ExpectedReplyLength(t.request);
}

struct Figures {
  double floorS = 0;
  double lineExcessS = 0;
  double hostExcessS = 0;
  double retryS = 0;
  int requests = 0;
  int exceptions = 0;
  int retries = 0;
  int unanswered = 0;
};

// The register a read or write request names (5-digit numbering), or 0.
int RequestRegister(const std::vector<std::uint8_t>& request) {
  if (request.size() < 6) return 0;
  const int address = (request[2] << 8) | request[3];
  switch (request[1]) {
    case 4: return 30001 + address;
    case 3:
    case 6:
    case 16: return 40001 + address;
    default: return 0;
  }
}

// The floor of the recorded traffic (see the top of this file), and how the
// measured time splits: floor + line excess + retries + host excess.
Figures Account(const std::vector<Transaction>& log, int modelCodeRegister, int stationsStarted,
                Steady::time_point start, Steady::time_point end) {
  auto seconds = [](Steady::duration d) { return std::chrono::duration<double>(d).count(); };
  Figures f;
  double waitsS = stationsStarted * kBlockWaitsS;
  double onLineS = 0;  // request to the last reply byte, first attempts
  double lineFloorS = 0;
  Steady::time_point previousEnd = start;
  for (std::size_t i = 0; i < log.size(); ++i) {
    const Transaction& t = log[i];
    ++f.requests;
    if (t.reply.size() >= 2 && (t.reply[1] & 0x80) != 0) ++f.exceptions;
    if (t.reply.empty()) ++f.unanswered;
    const double took = seconds(t.lastByte - t.sent);
    // The link's second attempt at a request the first did not get through.
    if (i > 0 && log[i - 1].request == t.request && !Answered(log[i - 1])) {
      ++f.retries;
      f.retryS += seconds(t.sent - previousEnd) + took;
      previousEnd = t.lastByte;
      continue;
    }
    previousEnd = t.lastByte;
    const int function = t.request.size() >= 2 ? t.request[1] : 0;
    const int reg = RequestRegister(t.request);
    const int count = t.request.size() >= 6 ? (t.request[4] << 8) | t.request[5] : 0;
    if (!t.inBlock && (function == 3 || function == 4) && reg == modelCodeRegister &&
        count == vrx::transfer::kModelCells)
      waitsS += kIdentityWaitS;
    else if (!t.inBlock && function == 4 && reg == vrx::link::kVersionRegister && count == 4)
      waitsS += kVersionWaitS;
    else if (t.inBlock && (function == 6 || function == 16))
      waitsS += kRunWriteWaitS;
    const double wire =
        static_cast<double>(t.request.size() + t.reply.size()) * kCharS + kSilenceS + kTurnaroundS;
    lineFloorS += std::max(wire, t.sleepAfterSendS);
    onLineS += took;
  }
  f.floorS = waitsS + lineFloorS;
  f.lineExcessS = onLineS - lineFloorS;
  f.hostExcessS = seconds(end - start) - onLineS - f.retryS - waitsS;
  return f;
}

// A context as the loader sets one up for a transfer of the full line.
struct Session {
  explicit Session(const std::string& pty) : clock(recorder) {
    recorder.Watch(&ctx.link.words.currentStation);
    char tmpl[] = "/tmp/vrx-transfer-bench-XXXXXX";
    if (!mkdtemp(tmpl)) {
      error = "no temporary folder";
      return;
    }
    dir = tmpl;
    fs::create_directories(dir / "run");
    fs::permissions(dir / "run", fs::perms::owner_all);
    fs::create_directories(dir / "DATA");
    ctx.paths.workDir = dir.string();
    ctx.paths.runtimeDir = (dir / "run").string();
    ctx.port = &user;
    ctx.clock = &clock;
    ctx.link.portOverride = pty;
    ctx.link.onlineFlag = 1;
    ctx.comSettings.commandMode = 0;
    ctx.comSettings.baudIndex = 3;  // 19200 bit/s
    ctx.comSettings.parityIndex = 0;
    ctx.comSettings.dataBitsIndex = 1;
    ctx.comSettings.stopBitsIndex = 0;
    ctx.link.makeDevice = [this] { return std::make_unique<RecordingDevice>(recorder); };

    const std::string lang = (ShareDir() / "file" / "language2").string();
    std::string table, add;
    if (vrx::platform::ReadRegularFile(lang + "/NameStringTBL.csv", table) != 0) {
      error = lang + ": no text table";
      return;
    }
    vrx::platform::ReadRegularFile(lang + "/AddContList.csv", add);
    ctx.textTable.Parse(table, add);
    ctx.catalogue.SetLanguageDir(lang);
    if (ctx.catalogue.LoadForClassification(vrx::catalogue::Classification::ControllerSystem,
                                            ctx.textTable) != vrx::catalogue::kTableOk) {
      error = lang + ": the definition tables do not load";
      return;
    }
    const auto line = ReadLine(LineFile());
    if (line.size() != vrx::link::kStationCount) {
      error = LineFile().string() + ": expected 32 stations";
      return;
    }
    for (const auto& [station, code] : line) {
      ctx.store.stationExists[station] = 1;
      ctx.store.Record(station).SetModelCode(code);
      ctx.link.words.transferSelection[station - 1] = 1;
    }
    if (vrx::link::OpenComHandle(ctx.link) != 0) error = "cannot open COM_HANDLE";
  }
  ~Session() {
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Runs one transfer on this thread; an empty string when it went through
  // cleanly (result 0, no error recorded, no message but the one allowed).
  std::string Run(vrx::transfer::TransferEngine& engine, vrx::transfer::TransferMode mode,
                  const std::string& allowed = {}) {
    const std::size_t before = user.Messages().size();
    recorder.Clear();
    start = Steady::now();
    const int result = engine.TransferThread(mode);
    end = Steady::now();
    const auto messages = user.Messages();
    if (const std::string failures = recorder.Failures(); !failures.empty()) return failures;
    if (result != 0) return "transfer result " + std::to_string(result);
    if (const int e = ctx.link.words.transferError.lastError.load(); e != 0)
      return "link error " + std::to_string(e) + " recorded";
    for (std::size_t i = before; i < messages.size(); ++i)
      if (messages[i].text != allowed) return "message: " + messages[i].text;
    return {};
  }

  Figures Count(const vrx::transfer::TransferEngine& engine) const {
    const int modelReg =
        ctx.catalogue.specialRegs.Reg(vrx::catalogue::SpecialRegs::ModelCodeRegister, 0);
    return Account(recorder.Log(), modelReg, engine.StationsStarted() + 1, start, end);
  }

  // Declared before the context, which may hold a port that reports to them.
  Recorder recorder;
  RecordingClock clock;
  vrx::platform::ScriptedUserPort user;
  vrx::core::LoaderContext ctx;
  fs::path dir;
  std::string error;
  Steady::time_point start, end;
};

std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string s;
  char buf[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", b);
    s += buf;
  }
  if (!s.empty()) s.pop_back();
  return s;
}

// With VRX_TRANSFER_TRACE=FOLDER set, every transaction of a run goes to
// FOLDER/<name>.txt: when it was sent (ms from the start), the time since
// the previous reply ended, the time to the end of its reply, the sleep
// after sending, B when it belonged to a block transfer, request, reply.
void WriteTrace(const std::string& name, const Session& session) {
  const char* folder = std::getenv("VRX_TRANSFER_TRACE");
  if (!folder || !*folder) return;
  std::ofstream out(fs::path(folder) / (name + ".txt"));
  auto ms = [](Steady::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  Steady::time_point previous = session.start;
  char line[96];
  for (const Transaction& t : session.recorder.Log()) {
    std::snprintf(line, sizeof line, "%10.3f gap %7.3f took %7.3f slept %3.0f %s  ",
                  ms(t.sent - session.start), ms(t.sent - previous), ms(t.lastByte - t.sent),
                  t.sleepAfterSendS * 1000, t.inBlock ? "B" : "-");
    out << line << Hex(t.request) << "  ->  " << Hex(t.reply) << "\n";
    previous = t.lastByte;
  }
  std::snprintf(line, sizeof line, "%10.3f end, gap %7.3f\n", ms(session.end - session.start),
                ms(session.end - previous));
  out << line;
}

void Report(benchmark::State& state, const Session& session, const Figures& f) {
  const double measured = std::chrono::duration<double>(session.end - session.start).count();
  state.SetIterationTime(measured);
  state.counters["measured_s"] = measured;
  state.counters["floor_s"] = f.floorS;
  state.counters["ratio"] = f.floorS > 0 ? measured / f.floorS : 0;
  state.counters["requests"] = f.requests;
  state.counters["line_excess_s"] = f.lineExcessS;
  state.counters["host_excess_s"] = f.hostExcessS;
  state.counters["retry_s"] = f.retryS;
  state.counters["engine_sleep_s"] = session.recorder.SleptS();
  state.counters["exceptions"] = f.exceptions;
  state.counters["retries"] = f.retries;
  state.counters["unanswered"] = f.unanswered;
}

std::vector<std::string> SimArgs() {
  return {"--baud", "19200", "--turnaround-ms", "2", LineFile().string()};
}

// One transfer of the full line. The download sends what an upload just
// brought in (the session's versions are known from that upload, as in the
// loader after an upload).
void TransferFullLine(benchmark::State& state, vrx::transfer::TransferMode mode) {
  const bool upload = mode == vrx::transfer::TransferMode::Upload;
  for (auto _ : state) {
    Sim sim(SimArgs());
    if (sim.Path().rfind("/dev/", 0) != 0) {
      state.SkipWithError("vrx-sim did not start");
      return;
    }
    Session session(sim.Path());
    if (!session.error.empty()) {
      state.SkipWithError(session.error.c_str());
      return;
    }
    vrx::transfer::TransferEngine engine(session.ctx.link, session.ctx.store, session.ctx.catalogue,
                                         session.ctx.meter);
    if (!upload) {
      if (const std::string why =
              session.Run(engine, vrx::transfer::TransferMode::Upload, session.ctx.GetText(118));
          !why.empty()) {
        state.SkipWithError(("upload before the download: " + why).c_str());
        return;
      }
    }
    const std::string why =
        upload ? session.Run(engine, mode, session.ctx.GetText(118)) : session.Run(engine, mode);
    WriteTrace(upload ? "upload" : "download", session);
    if (!why.empty()) {
      state.SkipWithError(((upload ? "upload: " : "download: ") + why).c_str());
      return;
    }
    Report(state, session, session.Count(engine));
  }
}

void BM_TransferUploadFullLine(benchmark::State& state) {
  TransferFullLine(state, vrx::transfer::TransferMode::Upload);
}
BENCHMARK(BM_TransferUploadFullLine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

void BM_TransferDownloadFullLine(benchmark::State& state) {
  TransferFullLine(state, vrx::transfer::TransferMode::Download);
}
BENCHMARK(BM_TransferDownloadFullLine)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

}  // namespace
