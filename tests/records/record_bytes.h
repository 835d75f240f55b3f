// Building record files by hand, field by field, little-endian.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace koravi::testing {

class Bytes {
 public:
  // Takes 64 bits so that negative values and hashes above 0x7FFFFFFF both fit. The cast keeps the
  // low 32 bits: -1 becomes four 0xFF bytes.
  Bytes& I32(int64_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int s = 0; s < 32; s += 8) b_.push_back(static_cast<uint8_t>(u >> s));
    return *this;
  }
  Bytes& Zeros(size_t n) {
    b_.insert(b_.end(), n, 0);
    return *this;
  }
  Bytes& Str(const std::string& s) {  // with its 0 byte
    b_.insert(b_.end(), s.begin(), s.end());
    b_.push_back(0);
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return b_; }
  // Returns the first size bytes; size must not exceed the length, or the end iterator is invalid.
  std::vector<uint8_t> Cut(size_t size) const {
    return std::vector<uint8_t>(b_.begin(), b_.begin() + static_cast<long>(size));
  }

 private:
  std::vector<uint8_t> b_;
};

}  // namespace koravi::testing
