// koravi-latency --external: the latency of the real game measured from outside it. A private
// JACK server (dummy driver) and a private X server (Xvfb) are started, then the real `koravi`
// binary in a scratch working folder whose only song has no chips and whose settings send the
// MIDI output to a JACK port of this tool. The tool walks the menus into a NORMAL play with
// Return (through the X server, as a player's keyboard would), checks that everything the play
// sends as it opens its port arrives, then presses Z through XTest at random intervals and
// takes, for each press, the time from the press leaving this tool to the note-on reaching its
// JACK port. Both ends are stamped with jack_get_time(), so they share one clock; which
// system clock that is gets printed too.
//
// Output: n, median, p90, p99 and max of press -> note-on in ms, the presses that produced no
// note-on, and the start-of-play check. With --trace the game is started with
// KORAVI_LATENCY_TRACE (src/platform/latency_trace.h) and a second X connection of the tool
// listens for the same key presses on the game's window; each press is then split into its
// stages on the one clock, and what the game's main thread was doing when the key left the
// tool is counted (see PrintTrace). Exit 0 when every press produced a note-on and the
// start messages all arrived, 1 when not, 2 when something could not be set up.
#include "tools/latency/external.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/latency_trace.h"
#include "records/clear_records.h"
#include "settings/settings.h"
#include "tools/latency/trace_join.h"

namespace koravi::latency {
namespace {

namespace fs = std::filesystem;

// One JACK server of ours at a time on the machine (JACK 2 keeps only a few), shared with the
// port tests.
constexpr const char* kJackLock = "/tmp/koravi-jack-tests.lock";
constexpr int64_t kHoldUs = 15'000;  // key down this long
constexpr int64_t kStartLimitUs = 30'000'000;

struct Options {
  int32_t presses = 300;
  int32_t period = 32;  // frames per JACK cycle
  int32_t rate = 48000;
  bool synchronous = true;
  bool trace = false;
  int32_t minGapMs = 30, maxGapMs = 130;
  int64_t giveUpUs = 1'000'000;  // a press with no note-on by then produced none
  std::string koravi = KORAVI_LATENCY_GAME_BINARY;
  std::string game = KORAVI_LATENCY_GAME_DIR;
  std::string song = KORAVI_LATENCY_SONG;
};

void SleepUs(int64_t us) { std::this_thread::sleep_for(std::chrono::microseconds(us)); }

// ---- child processes ------------------------------------------------------------------------

// Started with their own stdout/stderr going to `log`, ended with SIGTERM, killed with this
// tool if it dies first.
class Child {
 public:
  bool Start(const std::vector<std::string>& argv, const std::string& log,
             const std::string& folder = {}, int keepFd = -1) {
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out >= 0) {
        dup2(out, 1);
        dup2(out, 2);
      }
      if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
      (void)keepFd;  // stays open across the exec (no CLOEXEC)
      std::vector<char*> args;
      for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    return true;
  }
  bool Running() {
    if (pid_ <= 0) return false;
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) pid_ = -1;
    return pid_ > 0;
  }
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 500; ++i) {  // up to 5 s, then for good
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return;
      }
      SleepUs(10'000);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  ~Child() { Stop(); }

 private:
  pid_t pid_ = -1;
};

// ---- the JACK side --------------------------------------------------------------------------

// The tool's MIDI input port. The process callback stamps the first note-on after each press
// and keeps the first messages of the play for the start check. Lock-free: one writer (the
// callback), readers on the main thread.
class Probe {
 public:
  static constexpr size_t kKept = 64;

  Probe() {
    for (auto& m : messages_) m.reserve(256);  // the callback never allocates
  }
  bool Open() {
    for (int attempt = 0; attempt < 300 && client_ == nullptr; ++attempt) {  // up to 30 s
      client_ = jack_client_open("koravi-latency", JackNoStartServer, nullptr);
      if (client_ == nullptr) SleepUs(100'000);
    }
    if (client_ == nullptr) return false;
    port_ = jack_port_register(client_, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Probe::Process, this);
    return port_ != nullptr && jack_activate(client_) == 0;
  }
  ~Probe() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Connected() const { return port_ != nullptr && jack_port_connected(port_) > 0; }
  // Arms the probe for one press: the next note-on is stamped.
  void Arm() {
    noteOnUs_.store(0);
    armed_.store(true);
  }
  int64_t NoteOnUs() const { return noteOnUs_.load(); }
  void Disarm() { armed_.store(false); }
  size_t KeptCount() const { return std::min(kept_.load(), kKept); }
  // The note-ons on channel 10 (the calibration's clicks, the trial song's beats), stamped.
  size_t ClickCount() const { return clickCount_.load(); }
  int64_t ClickUs(size_t i) const { return clickUs_[i].load(); }
  void ForgetClicks() { clickCount_.store(0); }
  const std::vector<uint8_t>& Kept(size_t i) const { return messages_[i]; }

 private:
  static int Process(jack_nframes_t frames, void* self) {
    return static_cast<Probe*>(self)->Cycle(frames);
  }
  int Cycle(jack_nframes_t frames) {
    void* buffer = jack_port_get_buffer(port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    if (count == 0) return 0;
    const int64_t now = static_cast<int64_t>(jack_get_time());
    for (uint32_t i = 0; i < count; ++i) {
      jack_midi_event_t e;
      if (jack_midi_event_get(&e, buffer, i) != 0 || e.size == 0) continue;
      const bool noteOn = e.size >= 3 && (e.buffer[0] & 0xF0) == 0x90 && e.buffer[2] != 0;
      if (noteOn && armed_.load() && noteOnUs_.load() == 0) noteOnUs_.store(now);
      const size_t clicks = clickCount_.load();
      if (noteOn && e.buffer[0] == 0x99 && clicks < kClicks) {
        clickUs_[clicks].store(now);
        clickCount_.store(clicks + 1);
      }
      const size_t k = kept_.load();
      if (k < kKept) {
        // Only while no one reads it: the start check reads after the first messages are in
        // and takes KeptCount() first. The vectors are sized before the play starts.
        std::vector<uint8_t>& m = messages_[k];
        m.assign(e.buffer, e.buffer + std::min<size_t>(e.size, m.capacity()));
        kept_.store(k + 1);
      }
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::atomic<bool> armed_{false};
  std::atomic<int64_t> noteOnUs_{0};
  std::atomic<size_t> kept_{0};
  std::array<std::vector<uint8_t>, kKept> messages_;
  static constexpr size_t kClicks = 256;
  std::atomic<size_t> clickCount_{0};
  std::array<std::atomic<int64_t>, kClicks> clickUs_{};
};

// Which system clock jack_get_time() reads: each candidate is read right before and right
// after it; the one that brackets it every time (within a microsecond of rounding) is it.
std::string JackClockName() {
  struct Candidate {
    clockid_t id;
    const char* name;
    int64_t worstUs = 0;
  };
  Candidate candidates[] = {{CLOCK_MONOTONIC_RAW, "CLOCK_MONOTONIC_RAW"},
                            {CLOCK_MONOTONIC, "CLOCK_MONOTONIC"}};
  auto us = [](clockid_t id) {
    timespec t;
    clock_gettime(id, &t);
    return int64_t{t.tv_sec} * 1'000'000 + t.tv_nsec / 1000;
  };
  for (int round = 0; round < 200; ++round) {
    for (Candidate& c : candidates) {
      const int64_t before = us(c.id);
      const int64_t jack = static_cast<int64_t>(jack_get_time());
      const int64_t after = us(c.id);
      const int64_t off = jack < before ? before - jack : jack > after ? jack - after : 0;
      c.worstUs = std::max(c.worstUs, off);
    }
  }
  std::string text;
  for (const Candidate& c : candidates) {
    char line[128];
    std::snprintf(line, sizeof line, "%s%s off by up to %lld us", text.empty() ? "" : ", ", c.name,
                  static_cast<long long>(c.worstUs));
    text += line;
  }
  const Candidate* best = &candidates[0];
  for (const Candidate& c : candidates)
    if (c.worstUs < best->worstUs) best = &c;
  return std::string(best->worstUs <= 1 ? best->name : "neither") + " (" + text + ")";
}

// ---- the X side -----------------------------------------------------------------------------

// Starts Xvfb on the first free display it finds itself (-displayfd) and opens it.
::Display* StartX(Child& xvfb, const fs::path& work) {
  int fds[2];
  if (pipe(fds) != 0) return nullptr;
  const std::string fd = std::to_string(fds[1]);
  if (!xvfb.Start({"Xvfb", "-displayfd", fd, "-screen", "0", "640x480x24", "-nolisten", "tcp"},
                  (work / "xvfb.log").string(), {}, fds[1])) {
    return nullptr;
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (number.empty()) return nullptr;
  const std::string name = ":" + number;
  setenv("DISPLAY", name.c_str(), 1);
  return XOpenDisplay(name.c_str());
}

// The game's window once it is mapped (it maps with its first frame).
Window AwaitGameWindow(::Display* x, Child& game) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < until && game.Running()) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes a;
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable)
          found = children[i];
      }
      if (children) XFree(children);
    }
    if (found != 0) return found;
    SleepUs(20'000);
  }
  return 0;
}

void Key(::Display* x, KeyCode code, bool down) {
  XTestFakeKeyEvent(x, code, down ? True : False, CurrentTime);
  XFlush(x);
}

// ---- the run --------------------------------------------------------------------------------

bool ParseOptions(int argc, char** argv, Options* o) {
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--async") {
      o->synchronous = false;
      continue;
    }
    if (a == "--trace") {
      o->trace = true;
      continue;
    }
    if (i + 1 >= argc) return false;
    const char* v = argv[++i];
    if (a == "--presses")
      o->presses = std::max(1, std::atoi(v));
    else if (a == "--period")
      o->period = std::max(16, std::atoi(v));
    else if (a == "--rate")
      o->rate = std::atoi(v);
    else if (a == "--give-up")
      o->giveUpUs = int64_t{std::max(1, std::atoi(v))} * 1000;
    else if (a == "--koravi")
      o->koravi = v;
    else if (a == "--game")
      o->game = v;
    else if (a == "--song")
      o->song = v;
    else
      return false;
  }
  return true;
}

// A working folder with the game's images and skins, the one song under songs/NAME/, and
// settings that send the MIDI output to system port 0 (the tool's port, the only JACK MIDI
// input there is) in a window, with the records kept and the MIDI input, the KM Controller
// and the music select's preview off, so that nothing reaches the tool's port but the play.
bool LayOutGameFolder(const std::string& game, const std::string& song, const std::string& name,
                      const fs::path& work) {
  std::error_code error;
  fs::create_directories(work, error);
  for (const char* part : {"image", "skin"}) {
    fs::copy(fs::path(game) / part, work / part, fs::copy_options::recursive, error);
    if (error) return false;
  }
  fs::create_directories(work / "songs" / name, error);
  fs::copy_file(song, work / "songs" / name / (name + ".pms"), error);
  if (error) return false;
  Settings s{};
  SetDefaultSettings(&s);
  s.midiOutput = true;
  s.midiOutDevice = 0;
  s.midiInput = false;
  s.kmController = false;
  s.scoreSave = true;
  s.musicPreview = false;
  s.displaymode = DisplayMode::kWindow;
  return SaveSettings(s, (work / "option.dat").string());
}

// Return until the play opens its port (main menu START, the song, NORMAL), then the first
// messages of the play: the song's reset (it asks for GM) and its two program changes.
bool EnterPlay(::Display* x, Probe& probe, Child& game) {
  const KeyCode ret = XKeysymToKeycode(x, XK_Return);
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kStartLimitUs);
  while (!probe.Connected()) {
    if (std::chrono::steady_clock::now() >= until || !game.Running()) return false;
    Key(x, ret, true);
    SleepUs(20'000);
    Key(x, ret, false);
    for (int i = 0; i < 40 && !probe.Connected(); ++i) SleepUs(10'000);
  }
  return true;
}

bool StartMessagesArrived(Probe& probe, std::string* report) {
  const std::vector<uint8_t> gmReset = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
  bool reset = false;
  int programs = 0;
  for (int i = 0; i < 300 && !(reset && programs >= 2); ++i) {  // up to 3 s
    SleepUs(10'000);
    reset = false;
    programs = 0;
    const size_t n = probe.KeptCount();
    for (size_t k = 0; k < n; ++k) {
      const std::vector<uint8_t>& m = probe.Kept(k);
      reset = reset || m == gmReset;
      programs += !m.empty() && (m[0] & 0xF0) == 0xC0 ? 1 : 0;
    }
  }
  *report = std::string("reset=") + (reset ? "yes" : "no") +
            " program_changes=" + std::to_string(programs) + "/2";
  return reset && programs >= 2;
}

// What both runs stand on: a private JACK server (named for this process and the game), the
// tool's JACK client on it, a private Xvfb with XTest, and the game started in `folder` with its
// window focused. Says what did not come up and returns false.
struct Rig {
  Child jackd, xvfb, game;  // destroyed game first, then the X server, then JACK
  Probe probe;
  ::Display* x = nullptr;
  Window window = 0;
};

bool StartRig(const std::string& server, const std::vector<std::string>& jackArgs,
              const fs::path& work, const std::string& koravi, const fs::path& folder, Rig* rig) {
  setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
  if (!rig->jackd.Start(jackArgs, (work / "jackd.log").string())) return false;
  if (!rig->probe.Open()) {
    std::fprintf(stderr, "koravi-latency: the JACK server did not come up (see jackd -d dummy)\n");
    return false;
  }
  rig->x = StartX(rig->xvfb, work);
  if (rig->x == nullptr) {
    std::fprintf(stderr, "koravi-latency: Xvfb did not start\n");
    return false;
  }
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(rig->x, &event, &error, &major, &minor)) {
    std::fprintf(stderr, "koravi-latency: the X server has no XTest\n");
    return false;
  }
  if (getenv("SDL_AUDIODRIVER") == nullptr) setenv("SDL_AUDIODRIVER", "dummy", 1);
  if (!rig->game.Start({koravi}, (work / "koravi.log").string(), folder.string())) return false;
  rig->window = AwaitGameWindow(rig->x, rig->game);
  if (rig->window == 0) {
    std::fprintf(stderr, "koravi-latency: the game's window did not show\n");
    return false;
  }
  XSetInputFocus(rig->x, rig->window, RevertToPointerRoot, CurrentTime);
  XSync(rig->x, False);
  return true;
}

// The trace's view of the X server: a second connection of the tool selects the key presses
// on the game's window (any number of clients may) and stamps each as it arrives, on a thread
// of its own that sleeps in poll() on the connection. Against the game's own stamp of the same
// event it tells the X server's share of a press from the game's.
class XListener {
 public:
  bool Start(const char* display, Window window) {
    x_ = XOpenDisplay(display);
    if (x_ == nullptr) return false;
    XSelectInput(x_, window, KeyPressMask);
    XSync(x_, False);
    thread_ = std::thread([this] { Listen(); });
    return true;
  }
  // Stops listening; the stamps, ascending.
  std::vector<int64_t> Stop() {
    if (x_ == nullptr) return {};
    stop_.store(true);
    thread_.join();
    XCloseDisplay(x_);
    x_ = nullptr;
    return seenNs_;
  }
  ~XListener() { Stop(); }

 private:
  void Listen() {
    pollfd fd{ConnectionNumber(x_), POLLIN, 0};
    while (!stop_.load()) {
      while (XPending(x_) > 0) {
        XEvent e;
        XNextEvent(x_, &e);
        if (e.type == KeyPress) seenNs_.push_back(static_cast<int64_t>(jack_get_time()) * 1000);
      }
      poll(&fd, 1, 50);
    }
  }
  ::Display* x_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<int64_t> seenNs_;  // the listener's own until Stop()
};

double Ms(int64_t ns) { return static_cast<double>(ns) / 1e6; }

// One line per stage: n, median, p90, p99, max in ms, over the presses that have it.
void PrintStage(const char* name, const std::vector<PressStages>& stages,
                int64_t PressStages::*field) {
  std::vector<double> v;
  for (const PressStages& s : stages)
    if (s.*field >= 0) v.push_back(Ms(s.*field));
  if (v.empty()) {
    std::printf("  %-22s none\n", name);
    return;
  }
  std::sort(v.begin(), v.end());
  auto at = [&](double q) {
    const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
  };
  std::printf("  %-22s n=%zu median=%.3f p90=%.3f p99=%.3f max=%.3f\n", name, v.size(), at(0.5),
              at(0.9), at(0.99), v.back());
}

// The decomposition: each stage over all presses; then, by what the game's main thread was
// doing when the key left the tool, how many presses and their totals; then the slowest
// presses one by one.
void PrintTrace(const std::vector<PressTimes>& presses, const std::vector<int64_t>& xSeen,
                const std::string& path) {
  const std::vector<TraceMoment> moments = ReadTrace(path);
  if (moments.empty()) {
    std::printf("trace: the game wrote no trace to %s\n", path.c_str());
    return;
  }
  const std::vector<PressStages> stages = JoinTrace(presses, xSeen, moments);
  const bool kept = getenv("KORAVI_LATENCY_KEEP") != nullptr;
  std::printf("trace: %zu moments, %zu X events seen by the tool%s%s\n", moments.size(),
              xSeen.size(), kept ? "; kept in " : "", kept ? path.c_str() : "");
  PrintStage("press->note_on", stages, &PressStages::total);
  PrintStage("press->x_event", stages, &PressStages::toX);
  PrintStage("press->game_read", stages, &PressStages::toGame);
  PrintStage("game_read->send", stages, &PressStages::toSend);
  PrintStage("send->jack_callback", stages, &PressStages::toCycle);
  PrintStage("callback->consumer", stages, &PressStages::toProbe);
  std::printf("  at the press, the game was:\n");
  for (size_t d = 0; d < static_cast<size_t>(Doing::kCount); ++d) {
    std::vector<PressStages> some;
    for (const PressStages& s : stages)
      if (static_cast<size_t>(s.doing) == d) some.push_back(s);
    if (some.empty()) continue;
    char name[64];
    std::snprintf(name, sizeof name, "%s (%zu)", DoingName(static_cast<Doing>(d)), some.size());
    PrintStage(name, some, &PressStages::total);
    PrintStage("  ...until it changed", some, &PressStages::doingLeft);
  }
  std::vector<size_t> order(stages.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](size_t a, size_t b) { return stages[a].total > stages[b].total; });
  std::printf(
      "  slowest (ms: total = x_event | game_read send callback consumer; doing, until it"
      " changed):\n");
  for (size_t k = 0; k < std::min<size_t>(10, order.size()); ++k) {
    const PressStages& s = stages[order[k]];
    std::printf("    #%zu %.3f = %.3f | %.3f %.3f %.3f %.3f; %s, %.3f\n", order[k], Ms(s.total),
                Ms(s.toX), Ms(s.toGame), Ms(s.toSend), Ms(s.toCycle), Ms(s.toProbe),
                DoingName(s.doing), Ms(s.doingLeft));
  }
}

double At(const std::vector<double>& sorted, double q) {
  const size_t i = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size()))) - 1;
  return sorted[std::min(i, sorted.size() - 1)];
}

void DropJackMessage(const char*) {}

// A run's footing: JACK's own messages silenced ("cannot connect" while the server starts),
// the machine-wide lock that keeps one private JACK server at a time, and a scratch folder
// under /tmp, removed at the end (kept when `keepWith` names a variable that is set).
class ScratchRun {
 public:
  ScratchRun(const char* prefix, const char* keepWith) : keepWith_(keepWith) {
    jack_set_error_function(&DropJackMessage);
    jack_set_info_function(&DropJackMessage);
    lock_ = open(kJackLock, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    if (mkdtemp(pattern.data()) != nullptr) work_ = pattern;
  }
  ~ScratchRun() {
    std::error_code e;
    if (!work_.empty() && (keepWith_ == nullptr || getenv(keepWith_) == nullptr))
      fs::remove_all(work_, e);
    if (lock_ >= 0) close(lock_);
  }
  ScratchRun(const ScratchRun&) = delete;
  ScratchRun& operator=(const ScratchRun&) = delete;
  bool Made() const { return !work_.empty(); }
  const fs::path& Work() const { return work_; }

 private:
  const char* keepWith_;
  int lock_ = -1;
  fs::path work_;
};

int Run(const Options& o) {
  const ScratchRun scratch("koravi-latency", "KORAVI_LATENCY_KEEP");
  if (!scratch.Made()) return 2;
  const fs::path& work = scratch.Work();
  if (!LayOutGameFolder(o.game, o.song, "latency", work / "game")) {
    std::fprintf(stderr, "koravi-latency: cannot lay out the working folder from %s\n",
                 o.game.c_str());
    return 2;
  }

  const std::string server = "koravi-latency-" + std::to_string(getpid());
  std::vector<std::string> jackArgs = {"jackd", "-n", server, "--no-realtime", "-t", "10000"};
  if (o.synchronous) jackArgs.push_back("-S");
  for (const std::string& a : {std::string("-d"), std::string("dummy"), std::string("-r"),
                               std::to_string(o.rate), std::string("-p"), std::to_string(o.period)})
    jackArgs.push_back(a);
  const std::string tracePath = (work / "trace.txt").string();
  if (o.trace)
    setenv("KORAVI_LATENCY_TRACE", tracePath.c_str(), 1);
  else
    unsetenv("KORAVI_LATENCY_TRACE");
  Rig rig;
  if (!StartRig(server, jackArgs, work, o.koravi, work / "game", &rig)) return 2;
  XListener listener;
  if (o.trace && !listener.Start(DisplayString(rig.x), rig.window)) {
    std::fprintf(stderr, "koravi-latency: no second X connection for the trace\n");
    return 2;
  }
  ::Display* x = rig.x;
  Probe& probe = rig.probe;
  Child& game = rig.game;
  if (!EnterPlay(x, probe, game)) {
    std::fprintf(stderr, "koravi-latency: the play did not open the MIDI port\n");
    return 2;
  }
  std::string startReport;
  const bool startWhole = StartMessagesArrived(probe, &startReport);
  SleepUs(2'500'000);  // the lead-in

  const KeyCode z = XKeysymToKeycode(x, XK_z);
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int32_t> gap(o.minGapMs * 1000, o.maxGapMs * 1000);
  std::vector<double> ms;
  std::vector<PressTimes> times;
  int32_t lost = 0;
  for (int32_t i = 0; i < o.presses && game.Running(); ++i) {
    SleepUs(gap(random));
    probe.Arm();
    const int64_t pressed = static_cast<int64_t>(jack_get_time());
    Key(x, z, true);
    int64_t noteOn = 0;
    while ((noteOn = probe.NoteOnUs()) == 0 &&
           static_cast<int64_t>(jack_get_time()) - pressed < o.giveUpUs)
      SleepUs(100);
    probe.Disarm();
    times.push_back({pressed * 1000, noteOn * 1000});
    if (noteOn == 0)
      ++lost;
    else
      ms.push_back(static_cast<double>(noteOn - pressed) / 1000.0);
    SleepUs(kHoldUs);
    Key(x, z, false);
  }
  Key(x, XKeysymToKeycode(x, XK_Escape), true);
  Key(x, XKeysymToKeycode(x, XK_Escape), false);
  game.Stop();
  const std::vector<int64_t> xSeen = listener.Stop();
  XCloseDisplay(x);

  std::sort(ms.begin(), ms.end());
  std::printf("jack: %s mode, dummy driver, %d frames at %d Hz (%.2f ms a cycle), no realtime\n",
              o.synchronous ? "synchronous" : "asynchronous", o.period, o.rate,
              1000.0 * o.period / o.rate);
  std::printf("clock: jack_get_time reads %s\n", JackClockName().c_str());
  std::printf("start_of_play: %s\n", startReport.c_str());
  std::printf("presses=%d no_note_on=%d\n", static_cast<int>(ms.size()) + lost, lost);
  if (!ms.empty())
    std::printf("press_to_note_on_ms n=%zu median=%.3f p90=%.3f p99=%.3f max=%.3f\n", ms.size(),
                At(ms, 0.5), At(ms, 0.9), At(ms, 0.99), ms.back());
  if (o.trace) PrintTrace(times, xSeen, tracePath);
  return lost == 0 && startWhole && !ms.empty() ? 0 : 1;
}

// ---- the calibration trial ------------------------------------------------------------------

constexpr int64_t kLateUs = 50'000;  // every tap this long after the click it answers
constexpr int32_t kCalibrationBeats = 24;
constexpr int64_t kMenuStepUs = 150'000;  // between two keys on a menu: a few frames

struct TrialOptions {
  std::string koravi = KORAVI_LATENCY_GAME_BINARY;
  std::string game = KORAVI_LATENCY_GAME_DIR;
  std::string song = KORAVI_CALIBRATION_SONG;
};

void Tap(::Display* x, KeyCode code) {
  Key(x, code, true);
  SleepUs(kHoldUs);
  Key(x, code, false);
}

void Press(::Display* x, KeySym key, int times = 1) {
  for (int i = 0; i < times; ++i) {
    Tap(x, XKeysymToKeycode(x, key));
    SleepUs(kMenuStepUs);
  }
}

// Return until the game opens its MIDI output (the sound test, or a play).
bool ReturnUntilConnected(::Display* x, Probe& probe, Child& game) {
  return EnterPlay(x, probe, game);
}

// Answers every click (a note-on on channel 10) with a tap of `key` kLateUs after it arrived,
// until `clicks` have been answered or the output is closed; the number answered.
int32_t TapLate(::Display* x, Probe& probe, Child& game, KeySym key, int32_t clicks,
                std::vector<double>* lateMs) {
  const KeyCode code = XKeysymToKeycode(x, key);
  size_t answered = probe.ClickCount();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (static_cast<int32_t>(answered) < clicks && game.Running() &&
         std::chrono::steady_clock::now() < until) {
    if (probe.ClickCount() <= answered) {
      if (!probe.Connected()) break;
      SleepUs(200);
      continue;
    }
    const int64_t click = probe.ClickUs(answered++);
    while (static_cast<int64_t>(jack_get_time()) < click + kLateUs) SleepUs(100);
    const int64_t pressed = static_cast<int64_t>(jack_get_time());
    Key(x, code, true);
    lateMs->push_back(static_cast<double>(pressed - click) / 1000.0);
    SleepUs(kHoldUs);
    Key(x, code, false);
  }
  return static_cast<int32_t>(answered);
}

bool AwaitDisconnect(Probe& probe, Child& game, int64_t limitUs) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(limitUs);
  while (probe.Connected() && game.Running()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    SleepUs(10'000);
  }
  return !probe.Connected();
}

// Escape until the game has ended (the result screen, the music select, the main menu).
bool EscapeUntilEnded(::Display* x, Child& game) {
  for (int i = 0; i < 40 && game.Running(); ++i) Press(x, XK_Escape);
  for (int i = 0; i < 500 && game.Running(); ++i) SleepUs(10'000);
  return !game.Running();
}

std::string FileText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int RunTrial(const TrialOptions& o) {
  const ScratchRun scratch("koravi-calibration", "KORAVI_TRIAL_KEEP");
  if (!scratch.Made()) return 2;
  const fs::path& work = scratch.Work();
  const fs::path folder = work / "game";
  if (!LayOutGameFolder(o.game, o.song, "trial", folder)) {
    std::fprintf(stderr, "koravi-latency: cannot lay out the working folder from %s\n",
                 o.game.c_str());
    return 2;
  }
  const std::string server = "koravi-calibration-" + std::to_string(getpid());
  Rig rig;
  if (!StartRig(server,
                {"jackd", "-n", server, "--no-realtime", "-t", "10000", "-S", "-d", "dummy", "-r",
                 "48000", "-p", "32"},
                work, o.koravi, folder, &rig))
    return 2;
  ::Display* x = rig.x;
  Probe& probe = rig.probe;
  Child& game = rig.game;

  // The main menu: Down to CALIBRATE (START, CHANGE PATH, RANKING, OPTION, KEY SET, MIDI
  // DEVICE, CALIBRATE), into it, and SOUND TEST, which opens the output for its clicks.
  SleepUs(500'000);  // the first frames
  Press(x, XK_Down, 6);
  if (!ReturnUntilConnected(x, probe, game)) {
    std::fprintf(stderr, "koravi-latency: the sound test did not open the MIDI port\n");
    return 2;
  }
  std::vector<double> calibrationLate;
  const int32_t clicks = TapLate(x, probe, game, XK_space, kCalibrationBeats, &calibrationLate);
  if (clicks != kCalibrationBeats || !AwaitDisconnect(probe, game, 5'000'000)) {
    std::fprintf(stderr, "koravi-latency: %d of %d clicks came\n", clicks, kCalibrationBeats);
    return 1;
  }
  // The verdict: Return sets the offset; Escape back to its menu, Escape to the main menu,
  // Up to START, and Return into a NORMAL play of the song.
  SleepUs(500'000);
  Press(x, XK_Return);
  SleepUs(300'000);
  Press(x, XK_Escape, 2);
  Press(x, XK_Up, 6);
  probe.ForgetClicks();
  if (!ReturnUntilConnected(x, probe, game)) {
    std::fprintf(stderr, "koravi-latency: the play did not open the MIDI port\n");
    return 2;
  }
  std::vector<double> playLate;
  const int32_t beats = TapLate(x, probe, game, XK_z, 1 << 20, &playLate);
  const bool ended = EscapeUntilEnded(x, game);
  game.Stop();
  XCloseDisplay(x);

  Settings s{};
  LoadSettings(&s, (folder / "option.dat").string());
  const std::string clearBytes = FileText(folder / kClearFile);
  ClearRecords records;
  std::string problem;
  const bool read = DecodeClearRecords(reinterpret_cast<const uint8_t*>(clearBytes.data()),
                                       clearBytes.size(), &records, &problem);
  ClearRecord best;
  if (read && records.records.size() == 1) best = records.records.begin()->second;

  auto range = [](std::vector<double> v) {
    if (v.empty()) return std::string("none");
    std::sort(v.begin(), v.end());
    char text[96];
    std::snprintf(text, sizeof text, "%.2f..%.2f ms (median %.2f)", v.front(), v.back(),
                  v[v.size() / 2]);
    return std::string(text);
  };
  std::printf("calibration: %d clicks, taps after them %s\n", clicks,
              range(calibrationLate).c_str());
  std::printf("input_offset_ms=%d audio_offset_ms=%d\n", s.inputOffset, s.audioOffset);
  std::printf("play: %d beats, taps after them %s\n", beats, range(playLate).c_str());
  std::printf("result: great=%d good=%d miss=%d plays=%d (clear.dat %s)\n", best.bestGreat,
              best.bestGood, best.bestMiss, best.playCount, read ? "read" : problem.c_str());
  // About the lateness of the taps, and every chip of the play GREAT.
  const bool offsetRight = s.inputOffset <= -45 && s.inputOffset >= -60;
  const bool allGreat = beats > 0 && best.bestGreat == beats && best.bestGood == 0 &&
                        best.bestMiss == 0 && best.playCount == 1;
  return ended && offsetRight && allGreat ? 0 : 1;
}

}  // namespace

int RunExternal(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, &o)) {
    std::fprintf(
        stderr,
        "usage: koravi-latency --external [--presses N] [--period FRAMES] [--rate HZ] "
        "[--give-up MS] [--async] [--trace] [--koravi PATH] [--game DIR] [--song FILE.pms]\n");
    return 2;
  }
  return Run(o);
}

int RunCalibrationTrial(int argc, char** argv) {
  TrialOptions o;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string a = argv[i];
    if (a == "--koravi") {
      o.koravi = argv[i + 1];
    } else if (a == "--game") {
      o.game = argv[i + 1];
    } else if (a == "--song") {
      o.song = argv[i + 1];
    } else {
      argc = -1;
      break;
    }
  }
  if (argc < 0 || argc % 2 != 0) {
    std::fprintf(stderr,
                 "usage: koravi-latency --calibration-trial [--koravi PATH] "
                 "[--game DIR] [--song FILE.pms]\n");
    return 2;
  }
  return RunTrial(o);
}

}  // namespace koravi::latency
