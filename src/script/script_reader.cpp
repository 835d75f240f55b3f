// Character source and token readers of the compiler.
#include "script/script_reader.h"

#include "script/int_math.h"
#include "script/messages.h"

namespace koravi {

// Turns script bytes into characters, words, lines and numbers. Pushed-back characters are served
// before new bytes, and a newline is counted only when it comes from the data, so putting one back
// does not count it twice. ReadName, ReadNumber and ReadLength read one character too far and push
// it back for the next reader.
bool ScriptReader::PopStacked(char* out) {
  if (stack_.empty()) return false;
  *out = LowerAscii(stack_.back());
  stack_.pop_back();
  return true;
}

bool ScriptReader::ReadRawByte(char* out) {
  if (pos_ >= data_.size()) {
    ended_ = true;
    *out = kEndChar;
    return false;
  }
  *out = data_[pos_++];
  return true;
}

char ScriptReader::ReadChar() {
  char ch;
  if (PopStacked(&ch)) return ch;
  if (!ReadRawByte(&ch)) return kEndChar;
  if (ch == '\n') errors_.NewlineRead();
  return LowerAscii(ch);
}

void ScriptReader::SkipTo(std::string_view target) {
  size_t matched = 0;
  while (matched < target.size()) {
    const char ch = ReadChar();
    if (ended_) return;
    if (ch == target[matched]) {
      ++matched;
    } else {
      matched = 0;
      // A comment is skipped whole, so a '#' inside it is not found. When the target is the
      // newline itself, the nested skip would swallow it.
      if (ch == ';' && target != "\n") SkipTo("\n");
    }
  }
}

std::string ScriptReader::ReadWord() {
  std::string word;
  for (;;) {
    const char ch = ReadChar();
    if (ended_ || ch == ' ') break;
    if (ch == '\n') {
      // Put back so that ReadLine after a key without a value returns an empty line, not the next
      // one.
      UnreadChar(ch);
      break;
    }
    // Characters past the limit are consumed but not stored.
    if (word.size() < kWordLimit) word += ch;
  }
  return word;
}

std::string ScriptReader::ReadName() {
  std::string name;
  for (;;) {
    const char ch = ReadChar();
    if (!((ch >= 'a' && ch <= 'z') || IsDigit(ch))) {
      UnreadChar(ch);
      break;
    }
    if (name.size() < kWordLimit) name += ch;
  }
  return name;
}

std::string ScriptReader::ReadLine() {
  std::string line;
  for (;;) {
    char ch;
    bool fromFile = false;
    // ReadChar is bypassed because it folds case, and titles and file names must keep theirs.
    if (!PopStacked(&ch)) {
      if (!ReadRawByte(&ch)) break;
      fromFile = true;
    }
    if (ch == '\n') {
      if (fromFile) errors_.NewlineRead();
      break;
    }
    if (line.size() < kWordLimit) line += ch;
  }
  return line;
}

int32_t ScriptReader::ReadNumber() {
  int32_t sign = 1;
  uint32_t value = 0;  // wraps like the 32-bit original would, without signed overflow
  bool hex = false;
  bool first = true;
  char ch;
  for (;;) {
    ch = ReadChar();
    // A '-' or 'x' counts only as the first character: "x1f" gives 31, while "-x1" stops at the x.
    if (first && ch == '-') {
      sign = -1;
    } else if (first && ch == 'x') {
      hex = true;
    } else if (IsDigit(ch)) {
      value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(ch - '0');
    } else if (hex && ch >= 'a' && ch <= 'f') {
      value = value * 16u + static_cast<uint32_t>(ch - 'a' + 10);
    } else {
      break;
    }
    first = false;
  }
  if (first) errors_.Report(msg::kMsgBadNumber, true);
  UnreadChar(ch);
  return Wrap32(int64_t{sign} * static_cast<int32_t>(value));
}

int32_t ScriptReader::ReadLength() {
  uint32_t n = 0;
  bool digit = false;
  bool absolute = false;
  bool triplet = false;
  int64_t dots = 0;
  for (;;) {
    const char ch = ReadChar();
    if (IsDigit(ch)) {
      n = n * 10u + static_cast<uint32_t>(ch - '0');
      digit = true;
    } else if (ch == '*' && !digit) {
      absolute = true;
    } else if (ch == '.') {
      ++dots;
    } else if (ch == '%') {
      triplet = true;
    } else {
      UnreadChar(ch);
      break;
    }
  }
  // -1 means that no number was written, which differs from a written 0.
  if (!digit) return -1;
  const int32_t value = static_cast<int32_t>(n);
  // Returning 0 here also keeps it out of the division below.
  if (absolute || value == 0) return value;
  int32_t add = 192 / value;
  int32_t len = add;
  // Each dot adds half of the previous addition: "4." is 48 + 24 = 72. The loop stops once nothing
  // is left to add, however many dots follow.
  for (int64_t i = 0; i < dots && add != 0; ++i) {
    add /= 2;
    len += add;
  }
  // Applied after the dots: "8%" is 24 / 3 = 8 ticks.
  if (triplet) len /= 3;
  return len;
}

void ScriptReader::SkipBlanks() {
  for (;;) {
    const char ch = ReadChar();
    if (ch != ' ') {
      UnreadChar(ch);
      return;
    }
  }
}

}  // namespace koravi
