// Real MIDI port I/O on a JACK server with its dummy driver: a peer client's port is listed
// by name, notes from it reach MidiKeyboardInput through the input callback, what MidiOut
// sends to a peer's input arrives byte for byte, and so does everything a play sends as it
// opens and closes the port, however soon after the open it is sent. Each test starts a JACK
// server under a name of its own and stops it afterwards. Skipped where jackd is not
// installed, and where an ALSA sequencer exists (the ports then come from ALSA, not from JACK).
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <rtmidi/RtMidi.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "input/midi_keyboard_input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/midi/system_midi.h"
#include "settings/settings.h"

namespace koravi {
namespace {

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

// The dummy driver's period in frames at 44.1 kHz: long periods for the port tests, short
// ones where a race between a connection and the next cycle is to show.
constexpr const char* kLongPeriod = "2048";
constexpr const char* kShortPeriod = "32";

// JACK 2 keeps at most a handful of servers on a machine at once, and test runs of several
// build trees may go on side by side: one JACK test at a time, machine-wide, each holding
// this lock for as long as its server lives. The server dies with the test process, also
// when the test crashes.
constexpr const char* kServerLock = "/tmp/koravi-jack-tests.lock";

class JackServer {
 public:
  explicit JackServer(const char* period = kLongPeriod) {
    if (!Exists("/usr/bin/jackd") || Exists("/dev/snd/seq")) return;
    lock_ = open(kServerLock, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock_ >= 0) flock(lock_, LOCK_EX);
    static int servers = 0;  // each test's server a name of its own, also in one process
    name_ = "koravi-test-" + std::to_string(getpid()) + "-" + std::to_string(++servers);
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      // No realtime scheduling and a long client timeout: a test machine busy with other
      // tests must not get the peers thrown out for a missed cycle. Synchronous: each cycle
      // waits for every client, so a late client delays messages but never drops them.
      execl("/usr/bin/jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-S", "-t", "10000",
            "-d", "dummy", "-r", "44100", "-p", period, static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~JackServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (lock_ >= 0) close(lock_);  // releases the lock
  }
  bool Started() const { return pid_ > 0; }
  // A peer client with one virtual port; retried until the server accepts clients (a starting
  // server sends no word when it is ready).
  template <typename Client>
  std::unique_ptr<Client> Peer(const std::string& port) {
    for (int attempt = 0; attempt < 300; ++attempt) {  // up to 30 s on a loaded machine
      try {
        auto c = std::make_unique<Client>(RtMidi::UNIX_JACK, "peer");
        c->openVirtualPort(port);  // throws until the server accepts clients
        return c;
      } catch (const RtMidiError&) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return nullptr;
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
  int lock_ = -1;
};

// The game's MIDI input offers no event to wait on: it is polled, as the game polls it.
template <typename Pred>
bool WaitFor(Pred pred) {
  for (int i = 0; i < 500; ++i) {  // up to 10 s on a loaded machine
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// A peer's input port ("peer:sink") that keeps every message it receives, in order. Made on
// libjack itself, so that closing it while the server cycles is safe.
class Sink {
 public:
  Sink() {
    for (int attempt = 0; attempt < 300 && client_ == nullptr; ++attempt) {  // up to 30 s
      client_ = jack_client_open("peer", JackNoStartServer, nullptr);
      if (client_ == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (client_ == nullptr) return;
    port_ = jack_port_register(client_, "sink", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &Sink::Process, this);
    if (port_ == nullptr || jack_activate(client_) != 0) {
      jack_client_close(client_);
      client_ = nullptr;
    }
  }
  ~Sink() {
    if (client_ == nullptr) return;
    jack_deactivate(client_);
    jack_client_close(client_);
  }
  bool Ready() const { return client_ != nullptr; }
  // Waits until `count` messages have come (up to 10 s on a loaded machine), then takes all.
  std::vector<std::vector<unsigned char>> Take(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return received_.size() >= count; });
    return std::exchange(received_, {});
  }

 private:
  static int Process(jack_nframes_t frames, void* user) {
    auto* self = static_cast<Sink*>(user);
    void* buffer = jack_port_get_buffer(self->port_, frames);
    const uint32_t count = jack_midi_get_event_count(buffer);
    if (count == 0) return 0;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      for (uint32_t i = 0; i < count; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) == 0)
          self->received_.emplace_back(event.buffer, event.buffer + event.size);
      }
    }
    self->arrived_.notify_all();
    return 0;
  }
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::vector<unsigned char>> received_;
};

int32_t FindOutputPort(platform::MidiOutputPorts& ports, const std::string& part) {
  for (int32_t i = 0; i < ports.Count(); ++i) {
    if (ports.Name(i).find(part) != std::string::npos) return i;
  }
  return -1;
}

int32_t FindPort(platform::MidiInputPorts& ports, const std::string& part) {
  for (int32_t i = 0; i < ports.Count(); ++i) {
    if (ports.Name(i).find(part) != std::string::npos) return i;
  }
  return -1;
}

TEST(JackMidiPorts, NotesFromAPeerReachTheMidiKeyboardAndMessagesReachAPeer) {
  JackServer server;
  if (!server.Started()) GTEST_SKIP() << "jackd not installed, or an ALSA sequencer is present";
  auto keys = server.Peer<RtMidiOut>("keys");
  ASSERT_TRUE(keys) << "JACK server did not come up";
  Sink sink;
  ASSERT_TRUE(sink.Ready());

  // Input: the peer's port is listed by name and its notes reach the game's device.
  platform::SystemMidiInputPorts inPorts{nullptr};
  const int32_t keysPort = FindPort(inPorts, "keys");
  ASSERT_GE(keysPort, 0);
  MidiKeyboardInput midi{inPorts};
  midi.OpenAll();
  ASSERT_GE(midi.OpenHandleCount(), 1);
  const unsigned char noteOn[] = {0x91, 62, 77};
  const unsigned char bend[] = {0xE0, 0x00, 0x00};
  // The connection made by opening takes effect at a later cycle of the server, and what is
  // sent before then is lost; the messages set states, so they are sent again until seen.
  EXPECT_TRUE(WaitFor([&] {
    keys->sendMessage(noteOn, 3);
    keys->sendMessage(bend, 3);
    midi.Update();
    return midi.Entry(62) == 77 && midi.IsPress(MidiKeyboardInput::kBendDown);
  }));
  const unsigned char noteOff[] = {0x81, 62, 0};
  EXPECT_TRUE(WaitFor([&] {
    keys->sendMessage(noteOff, 3);
    midi.Update();
    return midi.Entry(62) == 0;
  }));
  midi.Close();

  // Output: the peer's input is listed after the mapper and receives exactly what is sent.
  platform::SystemMidiOutputPorts outPorts{nullptr, nullptr};
  int32_t sinkPort = -1;
  WaitFor([&] { return (sinkPort = FindOutputPort(outPorts, "sink")) >= 0; });
  ASSERT_GE(sinkPort, 0);
  MidiOut out{outPorts};
  ASSERT_TRUE(out.Open(sinkPort));
  SendReset(out, kResetGS);
  out.SendShort(PackShortMessage(0xC2, 19, 0));
  out.SendShort(PackNoteMessage(true, 2, 60, 100));
  {
    const auto received = sink.Take(3);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0], ResetMessage(kResetGS));
    EXPECT_EQ(received[1], (std::vector<unsigned char>{0xC2, 19}));
    EXPECT_EQ(received[2], (std::vector<unsigned char>{0x92, 60, 100}));
  }
  // Closing resets the port: sustain off and all notes off go out on every channel.
  EXPECT_TRUE(out.Close());
  const auto received = sink.Take(32);
  ASSERT_GE(received.size(), 32u);
  EXPECT_EQ(received[1], (std::vector<unsigned char>{0xB0, 123, 0}));
  EXPECT_EQ(received[31], (std::vector<unsigned char>{0xBF, 123, 0}));
}

// What a play sends first (the reset, a program change, a note) and last (all sound off,
// then the reset of the close) goes out in the moments right after the open and right
// before the close, many plays in a row on a server with sub-millisecond cycles: every
// message of every play arrives, in order.
TEST(JackMidiPorts, EveryMessageOfAPlayBracketReachesAPeer) {
  JackServer server(kShortPeriod);
  if (!server.Started()) GTEST_SKIP() << "jackd not installed, or an ALSA sequencer is present";
  Sink sink;
  ASSERT_TRUE(sink.Ready()) << "JACK server did not come up";
  platform::SystemMidiOutputPorts ports{nullptr, nullptr};
  int32_t sinkPort = -1;
  WaitFor([&] { return (sinkPort = FindOutputPort(ports, "sink")) >= 0; });
  ASSERT_GE(sinkPort, 0);
  Settings settings{};
  SetDefaultSettings(&settings);
  settings.midiOutput = true;
  settings.midiOutDevice = sinkPort;
  MidiOut out{ports};
  std::vector<std::vector<unsigned char>> expected = {
      ResetMessage(kResetGM), {0xC3, 5}, {0x93, 64, 90}};
  for (unsigned char ch = 0; ch < 16; ++ch)
    expected.push_back({static_cast<unsigned char>(0xB0 + ch), 120, 0});
  for (unsigned char ch = 0; ch < 16; ++ch) {
    expected.push_back({static_cast<unsigned char>(0xB0 + ch), 64, 0});
    expected.push_back({static_cast<unsigned char>(0xB0 + ch), 123, 0});
  }
  constexpr int kPlays = 25;
  for (int play = 0; play < kPlays; ++play) {
    ASSERT_TRUE(BeginPlayOutput(out, settings, kResetGM));
    out.SendShort(PackShortMessage(0xC3, 5, 0));
    out.SendShort(PackNoteMessage(true, 3, 64, 90));
    EndPlayOutput(out, settings);
    const auto got = sink.Take(expected.size());
    ASSERT_EQ(got.size(), expected.size()) << "play " << play;
    ASSERT_EQ(got, expected) << "play " << play;
  }
}

}  // namespace
}  // namespace koravi
