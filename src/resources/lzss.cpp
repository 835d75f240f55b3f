// LZSS decoder and a hash-chain encoder. The encoder sees the stream as 4096 zero bytes
// followed by the data: the zero prefix is exactly what the decoder's fresh window holds, so
// early references may point into it, and stream index s sits at window position
// (4078 + s) mod 4096.
#include "resources/lzss.h"

#include <algorithm>

namespace koravi {

bool LzssDecode(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
  uint8_t window[kLzssWindowSize] = {};
  size_t writePos = kLzssStartPosition;
  size_t inPos = 0, outPos = 0;
  unsigned flags = 0, flagBits = 0;
  while (outPos < outSize) {
    if (flagBits == 0) {
      if (inPos >= inSize) return false;
      flags = in[inPos++];
      flagBits = 8;
    }
    const bool literal = flags & 1;
    flags >>= 1;
    --flagBits;
    if (literal) {
      if (inPos >= inSize) return false;
      const uint8_t b = in[inPos++];
      out[outPos++] = b;
      window[writePos] = b;
      writePos = (writePos + 1) % kLzssWindowSize;
      continue;
    }
    // inPos never passes inSize, so this subtraction cannot wrap.
    if (inSize - inPos < 2) return false;
    const uint8_t b0 = in[inPos], b1 = in[inPos + 1];
    inPos += 2;
    // The high four bits of b1 extend b0 to a 12-bit position: EE F0 gives position 0xFEE = 4078
    // and length 0 + 3 = 3.
    size_t readPos = b0 | (static_cast<size_t>(b1 >> 4) << 8);
    const size_t length = (b1 & 0x0F) + kLzssMinMatch;
    // Copying byte by byte lets a reference read what it has just written: one that starts a byte
    // behind writePos repeats that byte.
    for (size_t i = 0; i < length && outPos < outSize; ++i) {
      const uint8_t b = window[readPos];
      readPos = (readPos + 1) % kLzssWindowSize;
      out[outPos++] = b;
      window[writePos] = b;
      writePos = (writePos + 1) % kLzssWindowSize;
    }
  }
  return true;
}

namespace {

constexpr size_t kHashBits = 14;
// Bounds the search on repetitive data; stopping early can only miss a longer match, not produce a
// wrong one.
constexpr size_t kChainLimit = 128;
constexpr size_t kMaxDistance = kLzssWindowSize - 1;

// Needs three readable bytes at p. Collisions do no harm, since LongestMatch compares the bytes
// themselves.
size_t Hash3(const uint8_t* p) {
  return ((p[0] << 10) ^ (p[1] << 5) ^ p[2]) & ((1u << kHashBits) - 1);
}

// Greedy encoder for a single Run, which moves the output away. head_ holds the newest stream
// index for each hash and prev_ links each index to the next older one with the same hash. stream_
// must stay declared before prev_, whose size is taken from it.
class Encoder {
 public:
  Encoder(const uint8_t* data, size_t size)
      : stream_(kLzssWindowSize + size, 0),
        start_(kLzssWindowSize),
        head_(size_t{1} << kHashBits, kNone),
        prev_(stream_.size(), kNone) {
    std::copy(data, data + size, stream_.begin() + start_);
  }

  std::vector<uint8_t> Run() {
    // Makes the zero prefix findable, up to index 4093, the last whose three bytes all lie inside
    // it.
    for (size_t s = 0; s + kLzssMinMatch <= start_; ++s) Insert(s);
    size_t pos = start_;
    while (pos < stream_.size()) {
      size_t matchPos = 0;
      const size_t len = LongestMatch(pos, &matchPos);
      if (len >= kLzssMinMatch) {
        // Index 4096, the first data byte, maps to 8174 mod 4096 = 4078; prefix index 18 maps to
        // 0.
        const size_t windowPos =
            (kLzssStartPosition + matchPos - start_ + kLzssWindowSize) % kLzssWindowSize;
        EmitReference(windowPos, len);
        // Covered positions are inserted too, so later matches can start inside this one. This
        // comes after the search, which would otherwise find pos itself.
        for (size_t i = 0; i < len; ++i) Insert(pos + i);
        pos += len;
      } else {
        EmitLiteral(stream_[pos]);
        Insert(pos);
        ++pos;
      }
    }
    return std::move(out_);
  }

 private:
  static constexpr size_t kNone = SIZE_MAX;

  void Insert(size_t s) {
    // The last two positions have no three bytes to hash, and no match could start there.
    if (s + kLzssMinMatch > stream_.size()) return;
    const size_t h = Hash3(&stream_[s]);
    prev_[s] = head_[h];
    head_[h] = s;
  }

  // Longest earlier occurrence within the window; it may run on into the bytes being coded,
  // as the decoder copies one byte at a time.
  size_t LongestMatch(size_t pos, size_t* matchPos) const {
    const size_t avail = std::min(kLzssMaxMatch, stream_.size() - pos);
    if (avail < kLzssMinMatch) return 0;
    size_t best = 0;
    size_t candidate = head_[Hash3(&stream_[pos])];
    for (size_t steps = 0; candidate != kNone && steps < kChainLimit; ++steps) {
      // Chains run from newest to oldest, so all remaining candidates are even farther away.
      if (pos - candidate > kMaxDistance) break;
      size_t len = 0;
      while (len < avail && stream_[candidate + len] == stream_[pos + len]) ++len;
      // A tie keeps the earlier find, which is the nearer one.
      if (len > best) {
        best = len;
        *matchPos = candidate;
        if (len == avail) break;
      }
      candidate = prev_[candidate];
    }
    return best;
  }

  // Must run before an item's bytes are pushed, so that the flag byte precedes the items it
  // describes. flagBit_ starts at 8 to open one for the first item. An index is kept because out_
  // may reallocate.
  void BeginItem() {
    if (flagBit_ == 8) {
      flagIndex_ = out_.size();
      out_.push_back(0);
      flagBit_ = 0;
    }
  }
  void EmitLiteral(uint8_t b) {
    BeginItem();
    out_[flagIndex_] |= static_cast<uint8_t>(1u << flagBit_++);
    out_.push_back(b);
  }
  void EmitReference(size_t windowPos, size_t len) {
    BeginItem();
    // The bit is only stepped over; it is already 0, which marks a reference.
    ++flagBit_;
    out_.push_back(static_cast<uint8_t>(windowPos & 0xFF));
    // The length takes the low four bits, so 18 is stored as 15; position 4078 with length 3 gives
    // EE F0.
    out_.push_back(static_cast<uint8_t>(((windowPos >> 8) << 4) | (len - kLzssMinMatch)));
  }

  std::vector<uint8_t> stream_;
  size_t start_;
  std::vector<size_t> head_, prev_;
  std::vector<uint8_t> out_;
  size_t flagIndex_ = 0;
  unsigned flagBit_ = 8;
};

}  // namespace

// Empty input gives empty output, which LzssDecode accepts for an outSize of 0.
std::vector<uint8_t> LzssEncode(const uint8_t* data, size_t size) {
  return Encoder(data, size).Run();
}

}  // namespace koravi
