// Real MIDI port I/O through RtMidi on a JACK server with its dummy driver: a peer client's
// port is listed by name, notes from it reach MidiKeyboardInput through the input callback,
// and what MidiOut sends to a peer's input arrives byte for byte. The JACK server is started
// here under a name of its own and stopped afterwards. Skipped where jackd is not installed,
// and where an ALSA sequencer exists (the ports then come from ALSA, not from JACK).
#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <signal.h>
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
#include <vector>

#include "input/midi_keyboard_input.h"
#include "midi/midi_out.h"
#include "platform/midi/system_midi.h"

namespace koravi {
namespace {

bool Exists(const char* path) {
  struct stat st;
  return stat(path, &st) == 0;
}

class JackServer {
 public:
  JackServer() {
    if (!Exists("/usr/bin/jackd") || Exists("/dev/snd/seq")) return;
    name_ = "koravi-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    pid_ = fork();
    if (pid_ == 0) {
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      // No realtime scheduling, a long client timeout and long periods: a test machine busy
      // with other tests must not get the peers thrown out for a missed cycle.
      execl("/usr/bin/jackd", "jackd", "-n", name_.c_str(), "--no-realtime", "-t", "10000", "-d",
            "dummy", "-r", "44100", "-p", "2048", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~JackServer() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool Started() const { return pid_ > 0; }
  // A peer client with one virtual port; retried until the server accepts clients (a starting
  // server sends no word when it is ready).
  template <typename Client>
  std::unique_ptr<Client> Peer(const std::string& port) {
    for (int attempt = 0; attempt < 50; ++attempt) {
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
  auto sink = server.Peer<RtMidiIn>("sink");
  ASSERT_TRUE(sink);
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<unsigned char>> received;
  struct Ctx {
    std::mutex* m;
    std::condition_variable* arrived;
    std::vector<std::vector<unsigned char>>* r;
  } ctx{&mutex, &arrived, &received};
  // The sink's callback says when a message has come; up to 10 s on a loaded machine.
  auto waitForMessages = [&](size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return arrived.wait_for(lock, std::chrono::seconds(10),
                            [&] { return received.size() >= count; });
  };
  sink->ignoreTypes(false, true, true);
  sink->setCallback(
      [](double, std::vector<unsigned char>* msg, void* user) {
        auto* c = static_cast<Ctx*>(user);
        {
          std::lock_guard<std::mutex> lock(*c->m);
          c->r->push_back(*msg);
        }
        c->arrived->notify_all();
      },
      &ctx);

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
  for (int32_t i = 0; i < outPorts.Count(); ++i) {
    if (outPorts.Name(i).find("sink") != std::string::npos) sinkPort = i;
  }
  ASSERT_GE(sinkPort, 0);
  MidiOut out{outPorts};
  ASSERT_TRUE(out.Open(sinkPort));
  SendReset(out, kResetGS);
  out.SendShort(PackShortMessage(0xC2, 19, 0));
  out.SendShort(PackNoteMessage(true, 2, 60, 100));
  EXPECT_TRUE(waitForMessages(3));
  {
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received[0], ResetMessage(kResetGS));
    EXPECT_EQ(received[1], (std::vector<unsigned char>{0xC2, 19}));
    EXPECT_EQ(received[2], (std::vector<unsigned char>{0x92, 60, 100}));
    received.clear();
  }
  // Closing resets the port: sustain off and all notes off go out on every channel.
  EXPECT_TRUE(out.Close());
  EXPECT_TRUE(waitForMessages(32));
  std::lock_guard<std::mutex> lock(mutex);
  ASSERT_GE(received.size(), 32u);
  EXPECT_EQ(received[1], (std::vector<unsigned char>{0xB0, 123, 0}));
  EXPECT_EQ(received[31], (std::vector<unsigned char>{0xBF, 123, 0}));
}

}  // namespace
}  // namespace koravi
