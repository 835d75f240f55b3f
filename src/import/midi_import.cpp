// The conversion: place every event on the script's tick line, make chips of the chosen
// part and hand and accompaniment of everything else, and write the script.
//
// Script layout: the m0 block first (the chips' key definition, the programs and controller
// values of the start), then the tempo changes, the chips, one block per accompaniment
// channel and the lyrics. The m0 events are written before all others on purpose: the
// compiler's sort is not stable, but a run of events with the smallest tick at the head of
// the list is never moved, so a bank select stays before its program change.
#include "import/midi_import.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <tuple>

#include "import/import_internal.h"

namespace koravi::midiimport {
namespace {

constexpr int32_t kM0 = -1;
constexpr int32_t kSlotsPerOctave = 14;
constexpr int32_t kHighestSemitone = 83;  // slot 97, octave 6 b
constexpr double kThinMs = 15.0;          // controller values closer than this are superseded
constexpr size_t kWordBytes = 60;         // a lyric line on the play screen

int32_t SlotOf(int32_t semitone) {
  const int32_t q = semitone / 12;
  const int32_t r = semitone % 12;
  return r + (r >= 5 ? 1 : 0) + kSlotsPerOctave * q;
}
int32_t SemitoneOfSlot(int32_t slot) {
  const int32_t position = slot % kSlotsPerOctave;
  return position - (position >= 5 ? 1 : 0) + 12 * (slot / kSlotsPerOctave);
}

std::string Position(int32_t tick) {
  if (tick == kM0) return "m0";
  const int32_t measure = tick / kTicksPerMeasure + 1;
  const int32_t offset = tick % kTicksPerMeasure;
  std::string s = "m" + std::to_string(measure);
  if (offset != 0) s += ":" + std::to_string(offset);
  return s;
}

// A note a chip sounds: semitones from the chip's slot, and its channel.
struct ChipSound {
  int32_t offset = 0;
  int32_t channel = 0;  // 0-based
};

struct Chip {
  int32_t tick = 0;
  int32_t gate = 0;
  int32_t slot = 0;
  int32_t velocity = 0;
  std::vector<ChipSound> sounds;
};

struct AutoNote {
  int32_t tick = 0;
  int32_t gate = 0;
  int32_t slot = 0;
  int32_t velocity = 0;
};

struct Command {
  int32_t tick = 0;  // kM0 for the m0 block
  std::string text;
};

struct ChannelPart {
  std::vector<AutoNote> notes;
  std::vector<Command> commands;
  int32_t firstProgram = -1;
  // Anything after the start: the m0 commands are written in the m0 block.
  bool HasContent() const {
    return !notes.empty() || std::any_of(commands.begin(), commands.end(),
                                         [](const Command& c) { return c.tick != -1; });
  }
};

// What NoteLines writes for one note.
struct NoteItem {
  int32_t tick = 0;
  int32_t gate = 0;
  int32_t slot = 0;
  std::string prefix;  // state commands before the note ("v81")
  std::string suffix;  // attachments and seeds after its length
};

// ---- the conversion ----

class Converter {
 public:
  Converter(const Score& score, const ImportOptions& options, ImportResult* result)
      : score_(score), options_(options), result_(result), map_(score), clock_(score, map_) {}

  void Run() {
    result_->part = ChipPart();
    chipChannel_ = result_->part.channel - 1;
    PlaceNotes();
    PlaceMessages();
    PlaceLyrics();
    result_->tempoChanges = static_cast<int32_t>(clock_.Segments().size()) - 1;
    result_->chips = static_cast<int32_t>(chips_.size());
    for (const Chip& c : chips_)
      if (std::any_of(c.sounds.begin(), c.sounds.end(),
                      [](const ChipSound& sound) { return sound.offset != 0; }))
        ++result_->foldedChips;
    result_->playlevel = EstimatePlaylevel();
    result_->title = Title();
    result_->script = Header() + Body();
  }

 private:
  // The part whose channel the chips' key sounds on.
  PartInfo ChipPart() const {
    const PartChoice& c = result_->choice;
    return c.IsPair() && result_->hand == Hand::kLeft ? c.left : c.right;
  }

  // Whether a note of the file is the player's.
  bool IsChipNote(const Note& n) const {
    const PartChoice& c = result_->choice;
    const Hand hand = result_->hand;
    if (c.IsPair()) {
      if (InPart(c.right, n)) return hand != Hand::kLeft;
      return InPart(c.left, n) && hand != Hand::kRight;
    }
    if (!InPart(c.right, n)) return false;
    return hand == Hand::kBoth || (hand == Hand::kRight) == (n.key >= kMiddleC);
  }

  // The script tick of a real time; records the error of note starts.
  int32_t Place(double ms, bool noteStart) {
    const int32_t tick = clock_.Place(ms);
    if (noteStart) {
      const double error = std::fabs(static_cast<double>(clock_.MsOf(tick)) - ms);
      result_->maxErrorMs = std::max(result_->maxErrorMs, error);
    }
    return tick;
  }

  void PlaceNotes() {
    std::map<std::pair<int32_t, int32_t>, size_t> chipAt;  // (tick, slot) -> index in chips_
    for (const Note& n : score_.notes) {
      const double startMs = map_.MsAt(n.start);
      if (startMs > kMaxSongMs) {
        result_->dropped.push_back(
            {n.track + 1, n.channel + 1, n.key, startMs, "starts after the 60-minute limit"});
        continue;
      }
      const int32_t tick = Place(startMs, true);
      const double endMs = std::min(map_.MsAt(n.end), kMaxSongMs);
      result_->lengthMs = std::max(result_->lengthMs, endMs);
      const int32_t end = Place(endMs, false);
      const int32_t gate = std::max(1, end - tick);
      // A chip sounds through a note slot (or a slot offset from it); below the lowest slot
      // no offset reaches the key, so such a note of the part plays itself.
      const bool chip = IsChipNote(n);
      if (chip && n.key >= kNoteBase) {
        AddChip(n, tick, gate, chipAt);
      } else {
        if (chip) ++result_->partNotesBelowKeyboard;
        AddAccompaniment(n, tick, gate);
      }
    }
  }

  void AddChip(const Note& n, int32_t tick, int32_t gate,
               std::map<std::pair<int32_t, int32_t>, size_t>& chipAt) {
    const int32_t semitone = n.key - kNoteBase;
    const int32_t low = options_.lowOctave * 12;
    const int32_t high = options_.highOctave * 12 + 11;
    int32_t folded = semitone;
    while (folded < low) folded += 12;
    while (folded > high) folded -= 12;
    const int32_t slot = SlotOf(folded);
    auto [it, added] = chipAt.try_emplace({tick, slot}, chips_.size());
    if (added) chips_.push_back({tick, gate, slot, n.velocity, {}});
    Chip& chip = chips_[it->second];
    chip.gate = std::max(chip.gate, gate);
    chip.velocity = std::max(chip.velocity, n.velocity);
    chip.sounds.push_back({semitone - folded, n.channel});
  }

  void AddAccompaniment(const Note& n, int32_t tick, int32_t gate) {
    ChannelPart& c = channels_[n.channel];
    const int32_t semitone = n.key - kNoteBase;
    ++result_->autoNotes;
    if (semitone >= 0 && semitone <= kHighestSemitone) {
      c.notes.push_back({tick, gate, SlotOf(semitone), n.velocity});
      return;
    }
    // No note slot reaches this key: raw messages. The note-off goes one tick early when it
    // can, so that it never shares a tick with the next note-on of the key, whose order the
    // compiler's sort does not keep.
    ++result_->rawNotes;
    char on[32], off[32];
    std::snprintf(on, sizeof on, "$midi(%02x %02x %02x)", 0x90 | n.channel, n.key, n.velocity);
    std::snprintf(off, sizeof off, "$midi(%02x %02x 00)", 0x80 | n.channel, n.key);
    c.commands.push_back({tick, on});
    c.commands.push_back({gate > 1 ? tick + gate - 1 : tick + gate, off});
  }

  struct PlacedMessage {
    const Message* m;
    int32_t tick;
    double ms;
  };

  static int32_t ThinKey(const Message& m) {
    const uint8_t kind = m.status & 0xF0;
    return (m.status << 8) | (kind == 0xB0 || kind == 0xA0 ? m.data1 : 0);
  }
  // Controllers whose values make sense only in sequence (bank, RPN and NRPN, data entry).
  static bool KeepsEveryValue(const Message& m) {
    if ((m.status & 0xF0) != 0xB0) return (m.status & 0xF0) == 0xC0;
    const uint8_t c = m.data1;
    return c == 0 || c == 32 || c == 6 || c == 38 || (c >= 96 && c <= 101);
  }

  void PlaceMessages() {
    std::vector<PlacedMessage> placed;
    for (const Message& m : score_.messages) {
      const double ms = map_.MsAt(m.tick);
      if (ms > kMaxSongMs) break;
      const int32_t tick = m.tick == 0 ? kM0 : Place(ms, false);
      placed.push_back({&m, tick == 0 ? kM0 : tick, ms});
    }
    // A value superseded by the next value of the same controller at the same tick, or
    // (for continuous controllers) within kThinMs, is left out: dense controller streams
    // would otherwise crowd the MIDI output that the game spaces message by message.
    std::map<int32_t, size_t> nextOfKey;
    std::vector<bool> keep(placed.size(), true);
    for (size_t i = placed.size(); i-- > 0;) {
      const int32_t key = ThinKey(*placed[i].m);
      auto it = nextOfKey.find(key);
      if (it != nextOfKey.end()) {
        const PlacedMessage& next = placed[it->second];
        if (next.tick == placed[i].tick ||
            (!KeepsEveryValue(*placed[i].m) && next.ms - placed[i].ms < kThinMs)) {
          keep[i] = false;
          ++result_->thinnedMessages;
        }
      }
      nextOfKey[key] = i;
    }
    for (size_t i = 0; i < placed.size(); ++i)
      if (keep[i]) AddMessage(*placed[i].m, placed[i].tick);
    for (ChannelPart& c : channels_)
      std::stable_sort(c.commands.begin(), c.commands.end(),
                       [](const Command& a, const Command& b) { return a.tick < b.tick; });
  }

  void AddMessage(const Message& m, int32_t tick) {
    ChannelPart& c = channels_[m.status & 0x0F];
    char text[32];
    if ((m.status & 0xF0) == 0xC0) {
      std::snprintf(text, sizeof text, "$program(%d)", m.data1 + 1);
      if (c.firstProgram < 0) c.firstProgram = m.data1;
      MoveBankSelectBefore(c, tick);
    } else if ((m.status & 0xF0) == 0xD0) {
      std::snprintf(text, sizeof text, "$midi(%02x %02x)", m.status, m.data1);
    } else {
      std::snprintf(text, sizeof text, "$midi(%02x %02x %02x)", m.status, m.data1, m.data2);
    }
    c.commands.push_back({tick, text});
  }

  // A bank select at the tick of a program change goes one tick earlier (after the start),
  // because the sort may put events of one tick in any order.
  static void MoveBankSelectBefore(ChannelPart& c, int32_t tick) {
    if (tick <= 0) return;
    for (Command& cmd : c.commands) {
      if (cmd.tick != tick || cmd.text.rfind("$midi(b", 0) != 0) continue;
      const std::string controller = cmd.text.substr(9, 2);
      if (controller == "00" || controller == "20") cmd.tick = tick - 1;
    }
  }

  // Syllables gather into a line that grows on the screen; a new line starts at a line-end
  // mark of the file ('/', '\' before a syllable; CR or LF after one), after a pause, or when
  // the line is full.
  void PlaceLyrics() {
    std::string line;
    double lastMs = -1e9;
    bool breakNext = true;
    for (const Text& t : score_.lyrics) {
      const double ms = map_.MsAt(t.tick);
      if (ms > kMaxSongMs) break;
      std::string piece = t.bytes;
      bool breakBefore = breakNext || ms - lastMs > 4000.0;
      if (!piece.empty() && (piece[0] == '/' || piece[0] == '\\')) {
        breakBefore = true;
        piece.erase(0, 1);
      }
      breakNext = !piece.empty() && (piece.back() == '\r' || piece.back() == '\n');
      while (!piece.empty() && (piece.back() == '\r' || piece.back() == '\n')) piece.pop_back();
      if (breakBefore) line.clear();
      std::string grown = line + piece;
      if (!line.empty() && WordText(grown, SIZE_MAX).size() > kWordBytes) grown = piece;
      line = grown;
      lastMs = ms;
      words_.push_back({Place(ms, false), "$word(" + WordText(line, kWordBytes) + ")"});
    }
    result_->words = static_cast<int32_t>(words_.size());
  }

  int32_t EstimatePlaylevel() const {
    if (chips_.empty()) return 1;
    int32_t first = chips_.front().tick, last = 0;
    for (const Chip& c : chips_) {
      first = std::min(first, c.tick);
      last = std::max(last, c.tick + c.gate);
    }
    const double seconds =
        std::max(1.0, static_cast<double>(clock_.MsOf(last) - clock_.MsOf(first)) / 1000.0);
    const double perSecond = chips_.size() / seconds;
    static constexpr double kUpTo[] = {1.0, 1.5, 2.0, 2.5, 3.2, 4.0, 5.0, 6.5, 8.5};
    int32_t level = 1;
    for (double limit : kUpTo) {
      if (perSecond < limit) return level;
      ++level;
    }
    return level;  // 10
  }

  // ---- the script text ----

  std::string Title() const {
    std::string title;
    if (!score_.trackNames.empty()) title = HeaderText(score_.trackNames[0], 127);
    if (title.empty()) title = HeaderText(options_.fileTitle, 127);
    if (title.empty()) title = "Imported song";
    return title;
  }

  std::string Header() const {
    std::string h = "; Imported from a Standard MIDI File by koravi-import.\n";
    h += "#title " + result_->title + "\n";
    const std::string artist = HeaderText(score_.copyright, 127);
    if (!artist.empty()) h += "#artist " + artist + "\n";
    h += "#genre MIDI\n";
    std::string comment = "Chips from ";
    comment += result_->part.track != 0 ? "track " + std::to_string(result_->part.track)
                                        : std::string("every track");
    const std::string name = HeaderText(result_->part.name, 40);
    if (!name.empty()) comment += " (" + name + ")";
    comment += ", channel " + std::to_string(result_->part.channel);
    if (result_->choice.IsPair() && result_->hand == Hand::kBoth)
      comment += " and track " + std::to_string(result_->choice.left.track) + ", channel " +
                 std::to_string(result_->choice.left.channel);
    if (result_->hand != Hand::kBoth)
      comment += std::string(", ") + HandName(result_->hand) + " hand";
    comment += ".";
    h += "#comment " + HeaderText(comment, 127) + "\n";
    h += "#playlevel " + std::to_string(result_->playlevel) + "\n";
    h += "#bpm " + std::to_string(clock_.StartBpm()) + "\n";
    h += "#songfile GM\n";
    h += "#start\n";
    return h;
  }

  int32_t CommonChipVelocity() const {
    std::map<int32_t, int32_t> counts;
    for (const Chip& c : chips_) ++counts[c.velocity];
    int32_t best = 100, bestCount = 0;
    for (const auto& [v, n] : counts) {
      if (n > bestCount) {
        best = v;
        bestCount = n;
      }
    }
    return best;
  }

  std::string Body() {
    const int32_t chipVelocity = CommonChipVelocity();
    std::string b;
    b += "; the chips' sound and the start's instruments and controller values\nm0\n";
    b += "\"all\"[@" + std::to_string(result_->part.channel) + " v" +
         std::to_string(chipVelocity + 1) + "]\n";
    for (int32_t ch = 0; ch < 16; ++ch) {
      std::string line;
      for (const Command& c : channels_[ch].commands)
        if (c.tick == kM0) line += " " + c.text;
      if (!line.empty()) b += "@" + std::to_string(ch + 1) + line + "\n";
    }
    if (clock_.Segments().size() > 1) {
      b += "\n; tempo changes\n";
      for (size_t i = 1; i < clock_.Segments().size(); ++i) {
        const ScriptClock::Segment& s = clock_.Segments()[i];
        b += Position(s.tick) + " t" + std::to_string(s.bpm) + "\n";
      }
    }
    const int32_t partProgram = channels_[result_->part.channel - 1].firstProgram;
    b += "\n; chips: the notes of the chosen part";
    if (partProgram >= 0 && result_->part.channel - 1 != kDrumChannel)
      b += " (" + std::string(ProgramName(partProgram)) + ")";
    b += "\n!n\n";
    b += NoteLines(ChipItems(chipVelocity));
    for (int32_t ch = 0; ch < 16; ++ch) {
      const ChannelPart& c = channels_[ch];
      if (!c.HasContent()) continue;
      b += "\n; channel " + std::to_string(ch + 1);
      if (ch == kDrumChannel) {
        b += " (drums)";
      } else if (c.firstProgram >= 0) {
        b += " (" + std::string(ProgramName(c.firstProgram)) + ")";
      }
      b += "\n!a @" + std::to_string(ch + 1) + "\n";
      b += NoteLines(AutoItems(c));
      b += CommandLines(c.commands);
    }
    if (!words_.empty()) {
      b += "\n; lyrics\n";
      b += CommandLines(words_);
    }
    b += "#\n";
    return b;
  }

  std::vector<NoteItem> ChipItems(int32_t defaultVelocity) const {
    std::vector<NoteItem> items;
    for (const Chip& c : chips_) {
      NoteItem item{c.tick, c.gate, c.slot, "", ""};
      if (c.velocity != defaultVelocity) item.suffix = "[v" + std::to_string(c.velocity + 1) + "]";
      const bool ownChannels =
          std::all_of(c.sounds.begin(), c.sounds.end(),
                      [&](const ChipSound& sound) { return sound.channel == chipChannel_; });
      if (c.sounds.size() != 1 || c.sounds[0].offset != 0 || !ownChannels) {
        // The key sounds the file's own notes, however far the chip was folded, each on its
        // own channel (the hands of a piano may have one each).
        item.suffix += "{";
        for (const ChipSound& sound : c.sounds) {
          if (!ownChannels) item.suffix += "@" + std::to_string(sound.channel + 1);
          item.suffix += "&(" + std::to_string(sound.offset) + ")?";
        }
        item.suffix += "}";
      }
      items.push_back(item);
    }
    return items;
  }

  static std::vector<NoteItem> AutoItems(const ChannelPart& c) {
    std::vector<NoteItem> items;
    int32_t velocity = -1;
    for (const AutoNote& n : c.notes) {
      NoteItem item{n.tick, n.gate, n.slot, "", ""};
      if (n.velocity != velocity) item.prefix = "v" + std::to_string(n.velocity + 1);
      velocity = n.velocity;
      items.push_back(item);
    }
    return items;
  }

  // One line per measure: onsets left to right, a rest before each gap, a single note
  // written with its length when that is also the step to the next onset, otherwise as a
  // chord whose notes keep their own lengths and whose ")" gives the step.
  static std::string NoteLines(std::vector<NoteItem> items) {
    std::stable_sort(items.begin(), items.end(),
                     [](const NoteItem& a, const NoteItem& b) { return a.tick < b.tick; });
    std::string out;
    int32_t octave = -1;
    size_t i = 0;
    while (i < items.size()) {
      const int32_t measure = items[i].tick / kTicksPerMeasure;
      int32_t pos = measure * kTicksPerMeasure;
      out += Position(pos);
      while (i < items.size() && items[i].tick / kTicksPerMeasure == measure) {
        size_t j = i;
        while (j < items.size() && items[j].tick == items[i].tick) ++j;
        const int32_t tick = items[i].tick;
        if (tick > pos) out += " r*" + std::to_string(tick - pos);
        const bool last = j == items.size() || items[j].tick / kTicksPerMeasure != measure;
        const int32_t step = last ? -1 : items[j].tick - tick;
        if (j - i == 1 && (last || step == items[i].gate)) {
          out += " " + NoteText(items[i], &octave);
        } else {
          out += " (";
          for (size_t k = i; k < j; ++k) out += (k == i ? "" : " ") + NoteText(items[k], &octave);
          out += ")*" + std::to_string(last ? 0 : step);
        }
        pos = last ? tick : tick + step;
        i = j;
      }
      out += "\n";
    }
    return out;
  }

  static std::string NoteText(const NoteItem& item, int32_t* octave) {
    std::string s = item.prefix;
    const int32_t o = item.slot / kSlotsPerOctave;
    if (o != *octave) s += "o" + std::to_string(o);
    *octave = o;
    s += NoteName(SemitoneOfSlot(item.slot));
    s += "*" + std::to_string(item.gate) + item.suffix;
    return s;
  }

  static std::string CommandLines(const std::vector<Command>& commands) {
    std::string out;
    int32_t tick = kM0 - 1;
    for (const Command& c : commands) {
      if (c.tick == kM0) continue;  // written in the m0 block
      if (c.tick != tick) out += (out.empty() ? "" : "\n") + Position(c.tick);
      out += " " + c.text;
      tick = c.tick;
    }
    return out.empty() ? out : out + "\n";
  }

  const Score& score_;
  const ImportOptions& options_;
  ImportResult* result_;
  TempoMap map_;
  ScriptClock clock_;
  std::vector<Chip> chips_;
  ChannelPart channels_[16];
  std::vector<Command> words_;
  int32_t chipChannel_ = 0;
};

}  // namespace

std::vector<PartInfo> ListParts(const midifile::MidiFile& file) {
  return PartsOf(BuildScore(file));
}

std::vector<PartChoice> ListPartChoices(const midifile::MidiFile& file) {
  return ChoicesOf(BuildScore(file));
}

bool ImportMidi(const midifile::MidiFile& file, const ImportOptions& options, ImportResult* result,
                std::string* error) {
  *result = ImportResult{};
  const Score score = BuildScore(file);
  if (!ResolveChoice(score, options, &result->choice, error)) return false;
  result->hand = options.hand;
  result->strayNoteOffs = score.strayNoteOffs;
  result->unendedNotes = score.unendedNotes;
  Converter(score, options, result).Run();
  return true;
}

}  // namespace koravi::midiimport
