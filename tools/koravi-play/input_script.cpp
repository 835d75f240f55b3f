// The scripted input of a headless play: one timed device action per line.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <sstream>

#include "play_rig.h"

namespace koravi::playrig {
namespace {

// Decimal, or hexadecimal after "0x"; a leading zero is no octal ("0500" is 500 ms).
bool ReadInteger(const std::string& word, int64_t lo, int64_t hi, int64_t* out) {
  if (word.empty()) return false;
  // The sign is skipped before the "0x" test, so "-0x10" is read in base 16 and gives -16.
  const size_t sign = word[0] == '-' || word[0] == '+' ? 1 : 0;
  const bool hex = word.size() > sign + 1 && word[sign] == '0' &&
                   (word[sign + 1] == 'x' || word[sign + 1] == 'X');
  // strtoll sets errno on overflow but does not clear it, so an older error would otherwise refuse
  // a good number.
  errno = 0;
  char* end = nullptr;
  const long long v = std::strtoll(word.c_str(), &end, hex ? 16 : 10);
  // `end` must reach the terminator, which refuses "12ms", and also "0x" alone, where the parse
  // stops after the zero.
  if (errno != 0 || end == word.c_str() || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

bool ReadUpDown(const std::string& word, bool* down) {
  if (word != "down" && word != "up") return false;
  *down = word == "down";
  return true;
}

// One line's words after the time; false when they do not form an action.
bool ParseAction(const std::vector<std::string>& w, InputEvent* e) {
  // The caller has checked that w[1] exists; each branch checks the word count before it reads
  // further words. An action with a single number leaves b at 0.
  int64_t a = 0, b = 0;
  if (w[1] == "key" && w.size() == 4 && ReadInteger(w[2], 0, 255, &a) &&
      ReadUpDown(w[3], &e->down)) {
    e->kind = InputEvent::Kind::kKey;
  } else if (w[1] == "midi" && w.size() == 4 && ReadInteger(w[2], 0, 127, &a) &&
             ReadInteger(w[3], 0, 127, &b)) {
    e->kind = InputEvent::Kind::kMidi;
  } else if (w[1] == "bend" && w.size() == 3 && ReadInteger(w[2], 0, 16383, &a)) {
    e->kind = InputEvent::Kind::kBend;
  } else if (w[1] == "km" && w.size() == 5 && ReadInteger(w[2], 1, 2, &a) &&
             ReadInteger(w[3], 0, 63, &b) && ReadUpDown(w[4], &e->down)) {
    e->kind = InputEvent::Kind::kKm;
  } else {
    return false;
  }
  // The ranges above end at 16383 or lower, so the narrowing loses nothing.
  e->a = static_cast<int32_t>(a);
  e->b = static_cast<int32_t>(b);
  return true;
}

}  // namespace

// Lines are collected in a local list, and `events` is replaced only when the whole text has been
// read; on an error it keeps its old contents.
bool ParseInputScript(const std::string& text, std::vector<InputEvent>* events,
                      std::string* error) {
  std::istringstream in(text);
  std::string line;
  int32_t number = 0;
  std::vector<InputEvent> parsed;
  while (std::getline(in, line)) {
    // Blank lines and remarks count too, so the number in the error message is the line's place in
    // the file.
    ++number;
    // getline leaves the carriage return of a CRLF file, which would otherwise be repeated in the
    // error message.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    if (w.empty() || w[0][0] == ';' || w[0][0] == '#') continue;
    InputEvent e;
    if (w.size() < 2 || !ReadInteger(w[0], -2147483648LL, 2147483647LL, &e.ms) ||
        !ParseAction(w, &e)) {
      *error = "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
      return false;
    }
    parsed.push_back(e);
  }
  // The sort is stable so that actions at the same time keep the order of the file: a key's "down"
  // written before its "up" stays before it.
  std::stable_sort(parsed.begin(), parsed.end(),
                   [](const InputEvent& x, const InputEvent& y) { return x.ms < y.ms; });
  *events = std::move(parsed);
  return true;
}

}  // namespace koravi::playrig
