// ScriptErrors: message lines and the one-line guard.
#include "script/script_errors.h"

#include <cstdio>

namespace koravi {

// Collects messages as text and tracks the single guard from arming to writing. Ordinary messages
// carry the current line, guard messages the line whose newline triggered them, and Reset clears
// all of it.
void ScriptErrors::Reset() {
  guardArmed = false;
  guardReady = false;
  hasErrors = false;
  line = 1;
  guardLine = 0;
  text.clear();
  guardMessage.clear();
}

void ScriptErrors::Write(int32_t atLine, const std::string& message) {
  char prefix[32];
  std::snprintf(prefix, sizeof(prefix), "line[%4d]: ", atLine);
  text += prefix;
  text += message;
}

void ScriptErrors::Report(const std::string& message, bool fatal) {
  Write(line, message);
  if (fatal) hasErrors = true;
}

void ScriptErrors::Arm(const std::string& message) {
  if (guardReady) {
    Write(guardLine, guardMessage);
    hasErrors = true;
    guardReady = false;
  }
  guardArmed = true;
  guardMessage = message;
}

void ScriptErrors::NewlineRead() {
  if (guardArmed) {
    guardReady = true;
    // Taken before the increment, so the message names the line just ended.
    guardLine = line;
    guardArmed = false;
  }
  ++line;
}

void ScriptErrors::Finish() {
  // Arm writes a guard that is still ready; the empty one it sets is disarmed at once.
  Arm(std::string());
  Disarm();
}

}  // namespace koravi
