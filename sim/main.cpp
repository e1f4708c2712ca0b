// vrx-sim: a line of modules on a pseudo-terminal (see --help).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "common/version.h"
#include "loader/app/working_folder.h"
#include "platform/clock.h"
#include "sim/fault_injector.h"
#include "sim/frame_assembler.h"
#include "sim/line_description.h"
#include "sim/pty_line.h"
#include "sim/request_handler.h"
#include "sim/sim_line.h"
#include "sim/sim_options.h"

namespace {

namespace fs = std::filesystem;
using namespace vrx::sim;

// Each signal handler writes one byte to the write end, and the main loop's ppoll watches the read
// end, so a signal ends the loop. Both ends are non-blocking, so a full pipe makes the handler's
// write fail instead of hanging.
int g_signalPipe[2] = {-1, -1};

// It only calls write, and ignores the result: one byte already waiting in the pipe is enough.
void OnSignal(int) {
  const char c = 's';
  [[maybe_unused]] const ssize_t n = write(g_signalPipe[1], &c, 1);
}

// steady_clock is monotonic, which the FrameAssembler's times require.
std::uint64_t NowUs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::steady_clock::now().time_since_epoch())
                                        .count());
}

// Bytes are written as spaced hex, for example {0x01, 0x03} as "01 03"; buf holds " XX" and the
// terminator.
std::string Hex(const Bytes& b) {
  std::string s;
  char buf[4];
  for (std::size_t i = 0; i < b.size(); ++i) {
    std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", b[i]);
    s += buf;
  }
  return s;
}

class Logger {
 public:
  // Times in the log count from the Logger's construction and are shown in milliseconds, so
  // 1234567 us prints as "[ 1234.567]".
  explicit Logger(bool on) : on_(on), start_(NowUs()) {}
  void operator()(const std::string& what) const {
    if (!on_) return;
    std::fprintf(stderr, "[%9.3f] %s\n", static_cast<double>(NowUs() - start_) / 1000.0,
                 what.c_str());
  }

 private:
  bool on_;
  std::uint64_t start_;
};

// The language folder under a tables folder: DIR/file/languageN, or
// DIR/languageN when DIR is the file folder itself.
std::string FindLanguageDir(const std::string& tables, int language) {
  const std::string folder = "language" + std::to_string(language);
  // DIR/file/languageN is tried before DIR/languageN; an is_directory error counts as absent, and
  // the result is empty when neither path is a directory.
  for (const fs::path& p : {fs::path(tables) / "file" / folder, fs::path(tables) / folder}) {
    std::error_code ec;
    if (fs::is_directory(p, ec)) return p.string();
  }
  return {};
}

// startUs is when the first character of the reply starts on the line, and written is how many
// bytes have gone to the pty so far.
struct Outgoing {
  Bytes bytes;
  std::uint64_t startUs = 0;
  std::size_t written = 0;
};

// Exits with 2 on a setup error in options or files, 1 on a system call failure, and 0 on a signal
// or after the disconnect.
int Run(const SimOptions& opt) {
  std::error_code ec;
  // With an error code given, a failed read_symlink returns an empty path, so binDir is then
  // empty.
  const std::string binDir = fs::read_symlink("/proc/self/exe", ec).parent_path().string();
  const std::string tables =
      opt.tablesDir.empty() ? vrx::core::InstalledShareDir(binDir) : opt.tablesDir;
  const std::string languageDir = FindLanguageDir(tables, opt.language);
  if (languageDir.empty()) {
    std::fprintf(stderr, "vrx-sim: no folder language%d under %s (see --tables)\n", opt.language,
                 TerminalSafe(tables).c_str());
    return 2;
  }
  const std::string lineFile =
      opt.lineFile.empty() ? (fs::path(tables) / "sim" / "demo-line.txt").string() : opt.lineFile;
  std::string error;
  LineDescription description;
  if (!LoadLineDescription(lineFile, description, error)) {
    std::fprintf(stderr, "vrx-sim: %s\n", error.c_str());
    return 2;
  }
  SimLine line;
  if (!line.Build(description, languageDir, error)) {
    std::fprintf(stderr, "vrx-sim: %s: %s\n", TerminalSafe(lineFile).c_str(),
                 TerminalSafe(error).c_str());
    return 2;
  }
  RequestHandler handler(line, opt.handler, vrx::platform::DefaultClock());
  FaultInjector faults(opt.faults);
  // Without a baud, the default LineTiming has charUs 0, so replies are not paced and frames end
  // by length or by silence.
  const LineTiming timing =
      opt.baud ? RealLineTiming(opt.baud, BitsPerCharacter(opt.parity != "none", opt.stopBits))
               : LineTiming{};
  FrameAssembler assembler(opt.gateway, timing);
  const Logger log(opt.verbose);

  PtyLine pty;
  if (!pty.Open(opt.baud, error)) {
    std::fprintf(stderr, "vrx-sim: %s\n", error.c_str());
    return 1;
  }
  if (!opt.linkPath.empty() && !pty.Link(opt.linkPath, error)) {
    std::fprintf(stderr, "vrx-sim: %s\n", error.c_str());
    return 1;
  }
  // The pipe exists before the handlers are installed, so the first signal already has somewhere
  // to write.
  if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::perror("vrx-sim: pipe");
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  // With SIGPIPE ignored, a write that would raise it fails with an error instead of killing the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // The slave path goes alone to stdout and is flushed at once so a script can read it; the
  // summary goes to stderr.
  std::printf("%s\n", pty.SlavePath().c_str());
  std::fflush(stdout);
  {
    std::string who;
    for (const SimStation& s : line.Stations())
      who += (who.empty() ? "" : ", ") + std::to_string(s.station) + " " +
             s.modelCode.substr(0, s.modelCode.find_last_not_of(' ') + 1);
    std::fprintf(stderr, "vrx-sim: %zu module(s) on %s: %s\n", line.Stations().size(),
                 pty.SlavePath().c_str(), who.c_str());
  }

  std::deque<Outgoing> out;
  std::uint64_t lineFreeUs = 0;  // when the last reply scheduled has left the line
  long replies = 0;
  // Each wrong speed of the master is reported once; later bytes at that speed are only logged.
  std::set<int> warnedSpeeds;
  // After the last reply the line goes away once the master has it: when
  // we saw it waiting and then taken, when the master sends again, or when
  // nothing is left unread a while later (bytes reach the terminal's buffer
  // a little after we write them, so an empty buffer at once proves nothing).
  bool closing = false;
  bool sawUnread = false;
  bool masterSentMore = false;
  std::uint64_t closingSinceUs = 0;
  constexpr std::uint64_t kSettleUs = 1000000;
  constexpr std::uint64_t kDrainLimitUs = 5000000;

  for (;;) {
    std::uint64_t now = NowUs();
    // Whole requests become replies.
    for (;;) {
      std::string note;
      std::optional<Bytes> frame = assembler.Next(now, &note);
      if (!note.empty()) log("-- " + note);
      // While closing, a finished frame is still taken from the assembler but dropped unanswered.
      if (!frame || closing) break;
      log("rx " + Hex(*frame));
      Outcome o = opt.gateway ? handler.HandleGateway(*frame) : handler.HandleRtu(*frame);
      if (!o.note.empty()) log("-- " + o.note);
      std::string faultNote;
      std::optional<Bytes> wire = faults.Apply(std::move(o.reply), opt.gateway, &faultNote);
      if (!faultNote.empty()) log("-- " + faultNote);
      // The fault injector may drop the reply altogether.
      if (!wire) continue;
      Outgoing reply;
      // A reply starts after both now and the end of the previous reply, plus turnaround and
      // delay: with now = 10000, lineFreeUs = 0, turnaround 2 ms and delay 0, it starts at 12000.
      reply.startUs = std::max(now, lineFreeUs) + 1000ull * (opt.turnaroundMs + opt.delayMs);
      // With charUs 500, an 8-byte reply keeps the line busy until 4000 us after its start.
      lineFreeUs = reply.startUs + static_cast<std::uint64_t>(timing.charUs) * wire->size();
      log("tx " + Hex(*wire) +
          (reply.startUs > now ? " (in " + std::to_string((reply.startUs - now) / 1000) + " ms)"
                               : ""));
      reply.bytes = std::move(*wire);
      out.push_back(std::move(reply));
    }

    // Replies go out byte by byte at the line's pace: a byte reaches the
    // master when its whole character (start, data, parity, stop bits) has
    // passed, as a receiving UART hands it over.
    bool blocked = false;
    while (!out.empty() && !closing) {
      Outgoing& o = out.front();
      if (now < o.startUs) break;
      std::size_t due = o.bytes.size();
      // Only characters that have passed in full are due: starting at 12000 with charUs 500, at
      // 13600 three bytes are due. An untimed line sends the whole reply at once.
      if (timing.charUs > 0) due = std::min<std::size_t>(due, (now - o.startUs) / timing.charUs);
      if (due > o.written) {
        const ssize_t n = write(pty.MasterFd(), o.bytes.data() + o.written, due - o.written);
        // A full pty buffer gives EAGAIN; the loop then asks for POLLOUT and tries again when
        // woken. EINTR is handled the same way.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
          blocked = true;
          break;
        }
        if (n < 0) {
          std::perror("vrx-sim: write");
          return 1;
        }
        o.written += static_cast<std::size_t>(n);
      }
      // A reply that is not written in full stays at the front, and the replies behind it wait.
      if (o.written < o.bytes.size()) break;
      out.pop_front();
      // Only replies written in full count; at the limit, closing starts and any queued replies
      // are dropped.
      if (opt.disconnectAfter > 0 && ++replies >= opt.disconnectAfter) {
        closing = true;
        closingSinceUs = now;
        out.clear();
      }
    }
    if (closing) {
      const std::size_t unread = pty.Unread();
      sawUnread = sawUnread || unread > 0;
      const std::uint64_t waited = now - closingSinceUs;
      // The line closes when the master sent again, when nothing is unread after unread bytes were
      // seen, when nothing is unread after kSettleUs, or in any case after kDrainLimitUs.
      if (masterSentMore || (unread == 0 && (sawUnread || waited >= kSettleUs)) ||
          waited >= kDrainLimitUs) {
        pty.Close();
        std::fprintf(stderr, "vrx-sim: line closed after %ld replies\n", replies);
        return 0;
      }
    }

    std::uint64_t wakeUs = UINT64_MAX;
    if (auto w = assembler.WakeAtUs()) wakeUs = std::min(wakeUs, *w);
    if (!out.empty() && !blocked) {
      const Outgoing& o = out.front();
      // Once a timed reply has started, the next wake is when its next character is done, at
      // startUs + (written + 1) * charUs; before the start, or on an untimed line, it is startUs
      // itself.
      wakeUs = std::min<std::uint64_t>(wakeUs, timing.charUs > 0 && now >= o.startUs
                                                   ? o.startUs + (o.written + 1) * timing.charUs
                                                   : o.startUs);
    }
    // While closing, Unread is checked again every 5 ms.
    if (closing) wakeUs = std::min(wakeUs, now + 5000);
    // Woken to the microsecond: a whole-millisecond time-out would end
    // requests and pace replies up to a millisecond late at every step.
    timespec timeout{};
    const timespec* wait = nullptr;
    if (wakeUs != UINT64_MAX) {
      // A wake time already past gives a zero time-out, so ppoll only checks and returns.
      const std::uint64_t us = wakeUs <= now ? 0 : wakeUs - now;
      timeout.tv_sec = static_cast<time_t>(us / 1000000);
      timeout.tv_nsec = static_cast<long>(us % 1000000) * 1000;
      wait = &timeout;
    }

    // POLLOUT is asked for only while a write is blocked; otherwise a writable pty would wake the
    // loop without pause.
    pollfd fds[2] = {{pty.MasterFd(), static_cast<short>(POLLIN | (blocked ? POLLOUT : 0)), 0},
                     {g_signalPipe[0], POLLIN, 0}};
    const int r = ppoll(fds, 2, wait, nullptr);
    if (r < 0 && errno != EINTR) {
      std::perror("vrx-sim: poll");
      return 1;
    }
    // A time-out or a poll cut short by a signal runs the loop again; the signal's byte in the
    // pipe is then seen on the next ppoll.
    if (r <= 0) continue;
    if (fds[1].revents & POLLIN) {
      pty.Close();
      std::fprintf(stderr, "vrx-sim: stopped\n");
      return 0;
    }
    if (fds[0].revents & POLLIN) {
      std::uint8_t buf[4096];
      // The master is non-blocking, so n <= 0 (nothing there) falls through both branches and is
      // ignored.
      const ssize_t n = read(pty.MasterFd(), buf, sizeof buf);
      if (n > 0 && closing) {
        masterSentMore = true;  // it has our last reply and will get no other
      } else if (n > 0) {
        // The speed is read again each time bytes arrive, so a master that changes its port speed
        // is noticed.
        const int masterBaud = opt.baud ? pty.MasterBaud() : 0;
        if (opt.baud && masterBaud != opt.baud) {
          // A port at another speed sends what a module hears as noise.
          if (warnedSpeeds.insert(masterBaud).second)
            std::fprintf(stderr,
                         "vrx-sim: the master's port is set to %d bit/s, the line runs at %d; not "
                         "understood\n",
                         masterBaud, opt.baud);
          log("-- " + std::to_string(n) + " byte(s) at the wrong speed ignored");
        } else {
          // A fresh time is taken because now dates from before the wait in ppoll.
          assembler.Feed(std::span<const std::uint8_t>(buf, static_cast<std::size_t>(n)), NowUs());
        }
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      // Cannot happen while we hold the slave side; do not spin if it does.
      usleep(10000);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  SimOptions opt;
  std::string error;
  // Bad options exit with 2; --help and --version are answered before the line is set up.
  if (!ParseSimOptions(std::vector<std::string>(argv + 1, argv + argc), opt, error)) {
    std::fprintf(stderr, "vrx-sim: %s\n", TerminalSafe(error).c_str());
    return 2;
  }
  if (opt.help) {
    std::fputs(SimUsage().c_str(), stdout);
    return 0;
  }
  if (opt.version) {
    std::printf("vrx-sim %s\n", vrx::kVersion);
    return 0;
  }
  return Run(opt);
}
