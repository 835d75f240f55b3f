// The compiler's character source and token readers (internal to the script module).
//
// The script is read as a whole file in Windows text mode (a CR before a LF is dropped) and
// handed out one character at a time, with a push-back stack. ReadChar lowercases A..Z and
// counts every newline it takes from the file (not ones popped from the stack). At the end it
// returns 0xFF and sets the end flag; callers test the flag, not the value.
//
// Every reader is bounded: texts are cut at their buffer size but consumed to their normal
// terminator, and numbers wrap to 32 bits instead of overflowing.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_errors.h"

namespace koravi {

constexpr char kEndChar = static_cast<char>(0xFF);
constexpr size_t kWordLimit = 255;  // words, names and lines keep at most this many bytes

class ScriptReader {
 public:
  ScriptReader(std::string_view content, ScriptErrors& errors) : data_(content), errors_(errors) {}

  char ReadChar();
  void UnreadChar(char ch) { stack_.push_back(ch); }
  bool AtEnd() const { return ended_; }
  ScriptErrors& Errors() { return errors_; }
  // The next raw byte, bypassing the stack, the lowercasing and the newline count
  // ("word" text). Sets the end flag at the end.
  bool ReadRawByte(char* out);
  bool PopStacked(char* out);

  void SkipTo(std::string_view target);
  std::string ReadWord();
  std::string ReadName();
  std::string ReadLine();
  int32_t ReadNumber();
  int32_t ReadLength();
  void SkipBlanks();  // reads spaces; pushes back the first other character

 private:
  std::string_view data_;
  size_t pos_ = 0;
  bool ended_ = false;
  std::vector<char> stack_;
  ScriptErrors& errors_;
};

constexpr char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace koravi
