// The part choice: which notes of a file may become the chips, and how the two hands of a
// piano part are found.
//
// Hands come from three places, in this order: a right-hand and a left-hand part named so
// ("Piano RH" / "Piano LH", "Right Hand" / "Left Hand", "Treble" / "Bass"); else a file whose
// notes lie on two tracks only, both pianos (the higher one is the right hand); else the single
// part is split at middle C when a hand is chosen. A "Bass" track beside a "Right Hand" one is
// no pair: a hand word pairs only with a hand word, a register word only with a register word,
// so a band's bass guitar never becomes a left hand.
#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>

#include "import/import_internal.h"
#include "import/midi_import.h"

namespace koravi::midiimport {
namespace {

enum class Side { kNone, kRight, kLeft };

struct NameMark {
  Side side = Side::kNone;
  int32_t strength = 0;  // 2 a hand word, 1 a register word
};

struct SideWord {
  const char* word;
  Side side;
  int32_t strength;
  bool prefix;  // also matches as the start of a longer word ("righthand")
};

constexpr SideWord kSideWords[] = {
    {"right", Side::kRight, 2, true},     {"rh", Side::kRight, 2, false},
    {"r", Side::kRight, 2, false},        {"rechte", Side::kRight, 2, false},
    {"rechts", Side::kRight, 2, false},   {"droite", Side::kRight, 2, false},
    {"md", Side::kRight, 2, false},       {"derecha", Side::kRight, 2, false},
    {"destra", Side::kRight, 2, false},   {"treble", Side::kRight, 1, false},
    {"upper", Side::kRight, 1, false},    {"left", Side::kLeft, 2, true},
    {"lh", Side::kLeft, 2, false},        {"l", Side::kLeft, 2, false},
    {"linke", Side::kLeft, 2, false},     {"links", Side::kLeft, 2, false},
    {"gauche", Side::kLeft, 2, false},    {"mg", Side::kLeft, 2, false},
    {"izquierda", Side::kLeft, 2, false}, {"sinistra", Side::kLeft, 2, false},
    {"bass", Side::kLeft, 1, false},      {"lower", Side::kLeft, 1, false},
};

// The words of a track name, lower-case, with dots dropped ("R.H." is "rh").
std::vector<std::string> Words(const std::string& name) {
  std::vector<std::string> words(1);
  for (const char raw : name) {
    const unsigned char c = static_cast<unsigned char>(raw);
    if (c == '.') continue;
    if (c < 0x80 && std::isalnum(c)) {
      words.back() += static_cast<char>(std::tolower(c));
    } else if (!words.back().empty()) {
      words.emplace_back();
    }
  }
  if (words.back().empty()) words.pop_back();
  return words;
}

// The hand a name speaks of; none when it names no side or both.
NameMark MarkOf(const std::string& name) {
  NameMark mark;
  for (const std::string& w : Words(name)) {
    for (const SideWord& s : kSideWords) {
      const bool match = s.prefix ? w.rfind(s.word, 0) == 0 : w == s.word;
      if (!match) continue;
      if (mark.side != Side::kNone && mark.side != s.side) return {};
      if (s.strength > mark.strength) mark = {s.side, s.strength};
    }
  }
  return mark;
}

// General MIDI programs 1..8 are the pianos; a channel without a program change is one.
bool IsPiano(const Score& s, int32_t channel) {
  for (const Message& m : s.messages)
    if (m.status == (0xC0 | channel)) return m.data1 < 8;
  return true;
}

double MeanKey(const Score& s, const PartInfo& p) {
  double sum = 0;
  int32_t count = 0;
  for (const Note& n : s.notes) {
    if (!InPart(p, n)) continue;
    sum += n.key;
    ++count;
  }
  return count == 0 ? 0 : sum / count;
}

std::vector<PartInfo> MelodicParts(const Score& s) {
  std::vector<PartInfo> parts = PartsOf(s);
  parts.erase(std::remove_if(parts.begin(), parts.end(),
                             [](const PartInfo& p) { return p.channel - 1 == kDrumChannel; }),
              parts.end());
  return parts;
}

std::optional<PartChoice> NamedPair(const std::vector<PartInfo>& parts) {
  for (int32_t strength = 2; strength >= 1; --strength) {
    const PartInfo* right = nullptr;
    const PartInfo* left = nullptr;
    for (const PartInfo& p : parts) {
      const NameMark mark = MarkOf(p.name);
      if (mark.strength != strength) continue;
      const PartInfo*& slot = mark.side == Side::kRight ? right : left;
      if (slot == nullptr || p.notes > slot->notes) slot = &p;
    }
    if (right != nullptr && left != nullptr && right->name != left->name)
      return PartChoice{*right, *left};
  }
  return std::nullopt;
}

// A piano file: the file's notes, drums included, lie on exactly two tracks, one part each.
std::optional<PartChoice> PianoPair(const Score& s, const std::vector<PartInfo>& parts) {
  if (parts.size() != 2 || PartsOf(s).size() != 2) return std::nullopt;
  if (parts[0].track == parts[1].track) return std::nullopt;
  if (!IsPiano(s, parts[0].channel - 1) || !IsPiano(s, parts[1].channel - 1)) return std::nullopt;
  if (MeanKey(s, parts[0]) >= MeanKey(s, parts[1])) return PartChoice{parts[0], parts[1]};
  return PartChoice{parts[1], parts[0]};
}

std::optional<PartChoice> HandPair(const Score& s) {
  const std::vector<PartInfo> parts = MelodicParts(s);
  if (std::optional<PartChoice> named = NamedPair(parts)) return named;
  return PianoPair(s, parts);
}

bool SamePart(const PartInfo& a, const PartInfo& b) {
  return a.track == b.track && a.channel == b.channel;
}

std::string Describe(const ImportOptions& o) {
  std::string s;
  if (o.track != 0) s += " (track " + std::to_string(o.track) + ")";
  if (o.channel != 0) s += " (channel " + std::to_string(o.channel) + ")";
  return s;
}

}  // namespace

const char* HandName(Hand hand) {
  static constexpr const char* kNames[] = {"both", "right", "left"};
  static_assert(std::size(kNames) == kHandCount, "one name per hand");
  const int32_t i = static_cast<int32_t>(hand);
  return i >= 0 && i < kHandCount ? kNames[i] : kNames[0];
}

bool InPart(const PartInfo& part, const Note& n) {
  return n.channel == part.channel - 1 && (part.track == 0 || n.track == part.track - 1);
}

std::vector<PartInfo> PartsOf(const Score& s) {
  std::map<std::pair<int32_t, int32_t>, int32_t> counts;
  for (const Note& n : s.notes) ++counts[{n.track, n.channel}];
  std::vector<PartInfo> parts;
  for (const auto& [key, notes] : counts)
    parts.push_back({key.first + 1, key.second + 1, notes, s.trackNames[key.first]});
  return parts;
}

std::vector<PartChoice> ChoicesOf(const Score& s) {
  std::vector<PartChoice> choices;
  const std::optional<PartChoice> pair = HandPair(s);
  std::vector<PartInfo> parts = MelodicParts(s);
  if (pair) {
    choices.push_back(*pair);
  } else if (!parts.empty()) {
    // The busiest first; of equal ones the earliest.
    const auto busiest =
        std::max_element(parts.begin(), parts.end(),
                         [](const PartInfo& a, const PartInfo& b) { return a.notes < b.notes; });
    choices.push_back({*busiest, {}});
  }
  for (const PartInfo& p : parts) {
    const bool taken = std::any_of(choices.begin(), choices.end(), [&](const PartChoice& c) {
      return SamePart(c.right, p) || (c.IsPair() && SamePart(c.left, p));
    });
    if (!taken) choices.push_back({p, {}});
  }
  return choices;
}

bool ChoosePart(const Score& s, const ImportOptions& o, PartInfo* part, std::string* error) {
  if (o.track > s.trackCount) {
    *error = "track " + std::to_string(o.track) + " does not exist (the file has " +
             std::to_string(s.trackCount) + ")";
    return false;
  }
  std::map<std::pair<int32_t, int32_t>, int32_t> counts;  // (track, channel) -> notes
  for (const Note& n : s.notes) {
    if (o.track != 0 && n.track != o.track - 1) continue;
    if (o.channel != 0 && n.channel != o.channel - 1) continue;
    ++counts[{o.channel != 0 && o.track == 0 ? -1 : n.track, n.channel}];
  }
  // The busiest, melodic before drums.
  const std::pair<int32_t, int32_t>* best = nullptr;
  int32_t bestNotes = 0;
  bool bestDrums = true;
  for (const auto& [key, notes] : counts) {
    const bool drums = key.second == kDrumChannel;
    if (best == nullptr || (bestDrums && !drums) || (drums == bestDrums && notes > bestNotes)) {
      best = &key;
      bestNotes = notes;
      bestDrums = drums;
    }
  }
  if (best == nullptr) {
    *error = o.track == 0 && o.channel == 0 ? "the file has no notes"
                                            : "no notes in the chosen part" + Describe(o);
    return false;
  }
  part->track = best->first + 1;  // 0 when every track's notes on the channel play
  part->channel = best->second + 1;
  part->notes = bestNotes;
  if (best->first >= 0) part->name = s.trackNames[best->first];
  return true;
}

bool ResolveChoice(const Score& s, const ImportOptions& o, PartChoice* choice, std::string* error) {
  if (o.choice >= 0) {
    const std::vector<PartChoice> choices = ChoicesOf(s);
    if (static_cast<size_t>(o.choice) >= choices.size()) {
      *error = "part " + std::to_string(o.choice + 1) + " does not exist (the file offers " +
               std::to_string(choices.size()) + ")";
      return false;
    }
    *choice = choices[static_cast<size_t>(o.choice)];
    return true;
  }
  const std::optional<PartChoice> pair = HandPair(s);
  if (o.track == 0 && o.channel == 0 && pair) {
    *choice = *pair;
    return true;
  }
  PartInfo part;
  if (!ChoosePart(s, o, &part, error)) return false;
  // Naming one hand's track means the piano: the hand option then picks within it.
  if (pair && (SamePart(part, pair->right) || SamePart(part, pair->left))) {
    *choice = *pair;
  } else {
    *choice = {part, {}};
  }
  return true;
}

}  // namespace koravi::midiimport
