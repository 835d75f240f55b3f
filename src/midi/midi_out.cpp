// MidiOut: open/close/send over the platform ports, and the reset messages.
#include "midi/midi_out.h"

#include <algorithm>
#include <array>

namespace koravi {
namespace {

constexpr uint32_t kExpression = 11;
constexpr uint8_t kFullExpression = 127;

}  // namespace

MidiOut::MidiOut(platform::MidiOutputPorts& ports) : ports_(&ports) {}

MidiOut::~MidiOut() { Close(); }

// Asking for the port already connected changes nothing, not even the level. Any other call closes
// first and, on success, starts at level 100 with full expression on all channels, so a
// SetExpressionLevel made before it is lost.
bool MidiOut::Open(int32_t index) {
  if (open_ && connected_ && index == index_) return true;
  Close();
  if (!ports_->Open(index)) return false;
  open_ = connected_ = true;
  index_ = index;
  refusedSends_ = 0;
  level_ = 100;
  songExpression_.fill(kFullExpression);
  sentExpression_.fill(kFullExpression);
  failureReported_ = false;
  return true;
}

// Only the last reported index is remembered: failures of 2, 2, 3, 2 give true, false, true, true.
// A successful Open or Resume forgets it.
bool MidiOut::FirstFailureOf(int32_t index) {
  if (failureReported_ && reportedIndex_ == index) return false;
  failureReported_ = true;
  reportedIndex_ = index;
  return true;
}

// Only connected_ drops while open_ stays true, which lets Resume carry on with the same level and
// song expressions. Sends fail meanwhile, but SendShort still records expression changes.
void MidiOut::Suspend() {
  if (!open_ || !connected_) return;
  ports_->Close();
  connected_ = false;
}

bool MidiOut::Resume(int32_t index) {
  if (!open_ || connected_ || !ports_->Open(index)) return false;
  connected_ = true;
  index_ = index;
  refusedSends_ = 0;
  failureReported_ = false;
  // The device starts afresh: the expression scaled below full is sent to it again.
  sentExpression_.fill(kFullExpression);
  // Needs connected_ set above, since Send refuses without it. Song expression 100 at level 50
  // gives 50, which differs from the assumed 127 and is sent; channels that still scale to 127 are
  // skipped.
  SetExpressionLevel(level_);
  return true;
}

bool MidiOut::Close() {
  if (!open_) return false;
  if (connected_) {
    ports_->Reset();
    ports_->Close();
  }
  open_ = connected_ = false;
  return true;
}

bool MidiOut::Send(uint32_t message) {
  if (!open_ || !connected_) return false;
  const bool sent = ports_->SendShort(message);
  refusedSends_ += sent ? 0 : 1;
  return sent;
}

// An expression message goes out with its scaled value, while the song's own value is kept so that
// later level changes start from it and rounding does not build up.
bool MidiOut::SendShort(uint32_t message) {
  if (!open_) return false;
  if ((message & 0xF0) == 0xB0 && (message >> 8 & 0x7F) == kExpression) {
    const size_t channel = message & 0x0F;
    songExpression_[channel] = static_cast<uint8_t>(message >> 16 & 0x7F);
    sentExpression_[channel] = ScaledExpression(channel);
    message = PackShortMessage(message & 0xFF, kExpression, sentExpression_[channel]);
  }
  return Send(message);
}

// Integer division rounds down: 127 at level 50 gives 6350 / 100 = 63.
uint8_t MidiOut::ScaledExpression(size_t channel) const {
  return static_cast<uint8_t>(songExpression_[channel] * level_ / 100);
}

void MidiOut::SetExpressionLevel(int32_t percent) {
  level_ = std::clamp(percent, 0, 100);
  if (!open_) return;
  for (size_t channel = 0; channel < sentExpression_.size(); ++channel) {
    const uint8_t value = ScaledExpression(channel);
    if (value == sentExpression_[channel]) continue;
    sentExpression_[channel] = value;
    // Goes through Send, because SendShort would store the scaled value as the song's own and
    // scale it again.
    Send(PackShortMessage(0xB0 + static_cast<uint32_t>(channel), kExpression, value));
  }
}

bool MidiOut::SendLong(const uint8_t* buffer, size_t size) {
  if (!open_ || !connected_ || buffer == nullptr || size == 0) return false;
  const bool sent = ports_->SendLong(buffer, size);
  refusedSends_ += sent ? 0 : 1;
  return sent;
}

// Puts the 0xF0 start byte before the body but adds no 0xF7, so the body has to bring its own end
// byte.
bool MidiOut::SendSystemExclusive(const uint8_t* body, size_t size) {
  if (!open_ || !connected_) return false;
  std::vector<uint8_t> buffer;
  buffer.reserve(size + 1);
  buffer.push_back(0xF0);
  if (body != nullptr) buffer.insert(buffer.end(), body, body + size);
  const bool sent = ports_->SendLong(buffer.data(), buffer.size());
  refusedSends_ += sent ? 0 : 1;
  return sent;
}

std::string MidiOut::PortName(int32_t port) const {
  std::string name = ports_->Name(port);
  if (name.size() > kMidiPortNameMax) name.resize(kMidiPortNameMax);
  return name;
}

int32_t MidiOut::PortCount() const { return ports_->Count(); }

namespace {
struct ResetRow {
  const uint8_t* bytes;
  size_t size;
};
constexpr uint8_t kGsReset[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
constexpr uint8_t kGmReset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
constexpr uint8_t kGm2Reset[] = {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7};
constexpr uint8_t kXgReset[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};
constexpr std::array<ResetRow, kResetKindCount> kResets = {{
    {nullptr, 0},
    {kGsReset, sizeof kGsReset},
    {kGmReset, sizeof kGmReset},
    {kGm2Reset, sizeof kGm2Reset},
    {kXgReset, sizeof kXgReset},
}};
static_assert(kResets.size() == kResetKindCount, "one reset row per ResetKind");
}  // namespace

// Kind 0 and kinds out of range both give an empty vector, which SendReset takes as nothing to
// send.
std::vector<uint8_t> ResetMessage(int32_t kind) {
  if (kind < 0 || kind >= kResetKindCount) return {};
  const ResetRow& row = kResets[static_cast<size_t>(kind)];
  return std::vector<uint8_t>(row.bytes, row.bytes + row.size);
}

void SendReset(MidiOut& out, int32_t kind) {
  const std::vector<uint8_t> message = ResetMessage(kind);
  // The rows already begin with 0xF0, so they go through SendLong; SendSystemExclusive would put a
  // second one in front.
  if (!message.empty()) out.SendLong(message.data(), message.size());
}

}  // namespace koravi
