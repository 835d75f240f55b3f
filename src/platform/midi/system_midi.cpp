// SystemMidiOutputPorts / SystemMidiInputPorts on RtMidi, with port −1 routed to the
// built-in synthesizer.
#include "platform/midi/system_midi.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <sstream>

#include "platform/latency_trace.h"

#ifdef KORAVI_HAVE_ALSA
#include <alsa/asoundlib.h>
#endif
#ifdef KORAVI_HAVE_JACK
#include <jack/jack.h>
#endif

namespace koravi::platform {

namespace {
constexpr const char* kClientName = kMidiClientName;

// The MIDI libraries print to the terminal when their system is missing (no ALSA sequencer,
// no JACK server): noise for a player, who gets one ErrorLog line per missing system from
// us instead. Each library's own message hook is pointed at nothing, once, before the first
// client starts. They are process-wide; nothing else in the game uses these libraries.
#ifdef KORAVI_HAVE_ALSA
void DropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}
#endif
#ifdef KORAVI_HAVE_JACK
void DropJackMessage(const char*) {}
#endif

void QuietMidiLibraries() {
  static std::once_flag once;
  std::call_once(once, [] {
#ifdef KORAVI_HAVE_ALSA
    snd_lib_error_set_handler(&DropAlsaMessage);
#endif
#ifdef KORAVI_HAVE_JACK
    jack_set_error_function(&DropJackMessage);
    jack_set_info_function(&DropJackMessage);
#endif
  });
}

// RtMidi writes a constructor's trouble to std::cerr (before it throws, or for a warning
// instead of throwing), and an error callback can only be set once the client exists. So
// std::cerr goes to a scratch buffer for the constructor alone, and what it said comes back
// in `said` for the ErrorLog. Clients are only made on the game's thread.
template <typename Client>
std::unique_ptr<Client> MakeClientQuietly(RtMidi::Api api, std::string* said) {
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  std::ostringstream scratch;
  std::streambuf* terminal = std::cerr.rdbuf(scratch.rdbuf());
  try {
    auto client = std::make_unique<Client>(api, kClientName);
    std::cerr.rdbuf(terminal);
    *said = scratch.str();
    return client;
  } catch (...) {
    std::cerr.rdbuf(terminal);
    *said = scratch.str();
    throw;
  }
}

// One ErrorLog line for each distinct thing the MIDI systems reported while starting, so a
// missing system is named once however often it was tried.
class StartReport {
 public:
  StartReport(ErrorLog* log, const char* side) : log_(log), side_(side) {}
  void Add(const std::string& text) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      const size_t begin = line.find_first_not_of(" \t\r");
      if (begin == std::string::npos) continue;
      line = line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
      if (log_ && std::find(seen_.begin(), seen_.end(), line) == seen_.end())
        log_->Write(side_ + ": " + line);
      seen_.push_back(line);
    }
  }

 private:
  ErrorLog* log_;
  std::string side_;
  std::vector<std::string> seen_;
};

// RtMidi reports problems after construction through this callback instead of throwing or
// printing; the game ignores them (a port that fails simply delivers nothing).
void QuietErrors(RtMidiError::Type, const std::string&, void*) {}

// The first MIDI system that starts: the default choice (ALSA sequencer) first, then every
// other compiled-in one (JACK), so a machine with JACK but no ALSA sequencer still has ports.
// Throws the first system's error when none starts. A JACK client whose server is not
// running starts without a connection and reports 0 ports; callers therefore touch ports
// only below getPortCount(). What the systems report on the way goes to the ErrorLog.
template <typename Client>
std::unique_ptr<Client> StartClient(ErrorLog* log, const char* side) {
  QuietMidiLibraries();
  std::vector<RtMidi::Api> apis;
  RtMidi::getCompiledApi(apis);
  apis.insert(apis.begin(), RtMidi::UNSPECIFIED);
  StartReport report(log, side);
  std::string firstError;
  for (RtMidi::Api api : apis) {
    std::string said;
    try {
      auto client = MakeClientQuietly<Client>(api, &said);
      report.Add(said);
      client->setErrorCallback(&QuietErrors, nullptr);
      return client;
    } catch (const RtMidiError& e) {
      report.Add(said);
      report.Add(e.getMessage());
      if (firstError.empty()) firstError = e.getMessage();
    }
  }
  throw RtMidiError(firstError.empty() ? "no MIDI system compiled in" : firstError);
}

int32_t ShortLength(uint32_t status) {
  if (status >= 0xF0) return status == 0xF1 || status == 0xF3 ? 2 : (status == 0xF2 ? 3 : 1);
  const uint32_t kind = status & 0xF0;
  return kind == 0xC0 || kind == 0xD0 ? 2 : 3;
}
}  // namespace

// ---- output ------------------------------------------------------------------------------

SystemMidiOutputPorts::SystemMidiOutputPorts(FluidSynthesizer* synth, ErrorLog* log)
    : synth_(synth), log_(log) {}

SystemMidiOutputPorts::~SystemMidiOutputPorts() { Close(); }

bool SystemMidiOutputPorts::EnsureClient() {
  if (client_) return true;
  if (clientFailed_) return false;
  try {
    client_ = StartClient<RtMidiOut>(log_, "MIDI output");
  } catch (const RtMidiError&) {
    clientFailed_ = true;
    client_.reset();
    if (log_) log_->Write("MIDI output: no system MIDI ports");
    return false;
  }
  return true;
}

int32_t SystemMidiOutputPorts::Count() {
  if (!EnsureClient()) return 0;
  try {
    return static_cast<int32_t>(client_->getPortCount());
  } catch (const RtMidiError&) {
    return 0;
  }
}

std::string SystemMidiOutputPorts::Name(int32_t port) {
  if (port == -1) return kMapperName;
  // Only ports that exist: RtMidi's JACK backend without a server crashes on any other call.
  if (port < 0 || port >= Count()) return {};
  try {
    return client_->getPortName(static_cast<unsigned>(port));
  } catch (const RtMidiError&) {
    return {};
  }
}

bool SystemMidiOutputPorts::Open(int32_t port) {
  Close();
  if (port == -1) {
    if (!synth_ || !synth_->IsReady()) return false;
    openPort_ = -1;
    return true;
  }
  if (port < 0 || !EnsureClient() || port >= Count()) return false;
  if (client_->getCurrentApi() == RtMidi::UNIX_JACK) return OpenJack(port);
  try {
    client_->openPort(static_cast<unsigned>(port), kClientName);
  } catch (const RtMidiError&) {
    return false;
  }
  if (!client_->isPortOpen()) return false;
  openPort_ = port;
  return true;
}

bool SystemMidiOutputPorts::OpenJack(int32_t port) {
  std::string destination;
  try {
    destination = client_->getPortName(static_cast<unsigned>(port));
  } catch (const RtMidiError&) {
    return false;
  }
  if (!jack_) jack_ = std::make_unique<JackMidiOutput>(kClientName);
  if (!jack_->Connect(destination)) return false;
  viaJack_ = true;
  openPort_ = port;
  return true;
}

void SystemMidiOutputPorts::Reset() {
  if (openPort_ == -1) {
    synth_->AllNotesOff();
    return;
  }
  if (openPort_ < 0) return;
  // What a reset of a MIDI device does: sustain off and all notes off on every channel.
  for (uint32_t ch = 0; ch < 16; ++ch) {
    SendShort((0xB0 | ch) | 64u << 8);
    SendShort((0xB0 | ch) | 123u << 8);
  }
}

void SystemMidiOutputPorts::Close() {
  if (viaJack_) {
    jack_->Disconnect();
    viaJack_ = false;
  } else if (openPort_ >= 0 && client_) {
    try {
      client_->closePort();
    } catch (const RtMidiError&) {
    }
  }
  openPort_ = kClosed;
}

bool SystemMidiOutputPorts::SendShort(uint32_t message) {
  if (openPort_ == kClosed) return false;
  if (openPort_ == -1) {
    synth_->ShortMessage(message);
    return true;
  }
  if ((message & 0xF0) == 0x90 && (message >> 16 & 0x7F) != 0)
    latency_trace::Stamp(latency_trace::Mark::kNoteOnSent);
  unsigned char bytes[3] = {static_cast<unsigned char>(message & 0xFF),
                            static_cast<unsigned char>((message >> 8) & 0xFF),
                            static_cast<unsigned char>((message >> 16) & 0xFF)};
  if (viaJack_) return jack_->Send(bytes, static_cast<size_t>(ShortLength(bytes[0])));
  try {
    client_->sendMessage(bytes, static_cast<size_t>(ShortLength(bytes[0])));
  } catch (const RtMidiError&) {
    return false;
  }
  return true;
}

bool SystemMidiOutputPorts::SendLong(const uint8_t* bytes, size_t size) {
  if (openPort_ == kClosed || bytes == nullptr || size == 0) return false;
  if (openPort_ == -1) {
    synth_->SystemExclusive(bytes, size);
    return true;
  }
  if (viaJack_) return jack_->Send(bytes, size);
  try {
    client_->sendMessage(bytes, size);
  } catch (const RtMidiError&) {
    return false;
  }
  return true;
}

// ---- input -------------------------------------------------------------------------------

struct SystemMidiInputPorts::Connection {
  std::unique_ptr<RtMidiIn> in;
  MidiInCallback callback = nullptr;
  void* user = nullptr;
  void (*wake)() = nullptr;
};

namespace {
void Deliver(double, std::vector<unsigned char>* message, void* userData) {
  auto* c = static_cast<SystemMidiInputPorts::Connection*>(userData);
  if (!message || message->empty() || message->size() > 3 || (*message)[0] < 0x80) return;
  uint32_t packed = 0;
  for (size_t i = 0; i < message->size(); ++i)
    packed |= static_cast<uint32_t>((*message)[i]) << (8 * i);
  c->callback(c->user, packed);
  if (c->wake) c->wake();
}
}  // namespace

SystemMidiInputPorts::SystemMidiInputPorts(ErrorLog* log) : log_(log) {}

SystemMidiInputPorts::~SystemMidiInputPorts() {
  for (size_t i = 0; i < connections_.size(); ++i) Close(static_cast<int32_t>(i));
}

bool SystemMidiInputPorts::EnsureClient() {
  if (client_) return true;
  if (clientFailed_) return false;
  try {
    client_ = StartClient<RtMidiIn>(log_, "MIDI input");
  } catch (const RtMidiError&) {
    clientFailed_ = true;
    client_.reset();
    if (log_) log_->Write("MIDI input: no system MIDI ports");
    return false;
  }
  return true;
}

int32_t SystemMidiInputPorts::Count() {
  if (!EnsureClient()) return 0;
  try {
    return static_cast<int32_t>(client_->getPortCount());
  } catch (const RtMidiError&) {
    return 0;
  }
}

std::string SystemMidiInputPorts::Name(int32_t port) {
  if (port < 0 || port >= Count()) return {};
  try {
    return client_->getPortName(static_cast<unsigned>(port));
  } catch (const RtMidiError&) {
    return {};
  }
}

int32_t SystemMidiInputPorts::Open(int32_t port, MidiInCallback callback, void* user) {
  if (port < 0 || !callback || port >= Count()) return -1;
  auto c = std::make_unique<Connection>();
  c->callback = callback;
  c->user = user;
  c->wake = wake_;
  try {
    // The same system that listed the ports, so the port numbers agree.
    std::string said;  // already reported when the listing client started
    c->in = MakeClientQuietly<RtMidiIn>(client_->getCurrentApi(), &said);
    c->in->setErrorCallback(&QuietErrors, nullptr);
    c->in->ignoreTypes(true, true, true);
    c->in->setCallback(&Deliver, c.get());
    c->in->openPort(static_cast<unsigned>(port), kClientName);
  } catch (const RtMidiError&) {
    return -1;
  }
  if (!c->in->isPortOpen()) return -1;
  connections_.push_back(std::move(c));
  return static_cast<int32_t>(connections_.size()) - 1;
}

void SystemMidiInputPorts::Close(int32_t handle) {
  if (handle < 0 || handle >= static_cast<int32_t>(connections_.size())) return;
  std::unique_ptr<Connection>& c = connections_[static_cast<size_t>(handle)];
  if (!c) return;
  try {
    c->in->cancelCallback();
    c->in->closePort();
  } catch (const RtMidiError&) {
  }
  c.reset();
}

// ---- the whole MIDI side -------------------------------------------------------------------

SystemMidi::SystemMidi(SoundDevice& soundDevice, ErrorLog& log)
    : sound(soundDevice),
      synth(&log, soundDevice.PrimaryFormat().rate, {}, FluidSynthesizer::Load::kInBackground),
      out(&synth, &log),
      in(&log) {
  sound.AttachSource(&synth);
}

SystemMidi::~SystemMidi() {
  out.Close();
  sound.AttachSource(nullptr);
}

}  // namespace koravi::platform
