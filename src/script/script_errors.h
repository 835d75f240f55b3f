// The compiler's message log. Every message becomes one line "line[%4d]: %s" (the message
// ends with its own "\n"); a fatal one marks the compile failed.
//
// Guards: a construct that must stay on one line arms a guard message when it starts and
// disarms it when it ends. When a newline is read while a guard is armed, the guard becomes
// ready with that line's number and is written by the next Arm or by Finish, unless the body
// loop reads a newline itself first and drops it (the construct only read the line end ahead).
// Only one guard exists at a time.
#pragma once
#include <cstdint>
#include <string>

namespace koravi {

class ScriptErrors {
 public:
  void Reset();
  void Report(const std::string& message, bool fatal);
  void Arm(const std::string& message);
  void NewlineRead();
  void Disarm() { guardArmed = false; }
  void DropReady() { guardReady = false; }
  void Finish();

  bool guardArmed = false;
  bool guardReady = false;
  bool hasErrors = false;
  int32_t line = 1;
  int32_t guardLine = 0;
  std::string text;
  std::string guardMessage;

 private:
  void Write(int32_t atLine, const std::string& message);
};

}  // namespace koravi
