// koravi.ini: the table of its keys, and its reader and writer. Lines end with LF (a CR before
// it is dropped); a value is everything after the first '=', spaces around it trimmed.
#include "settings/settings_ini.h"

#include <cctype>
#include <cstddef>
#include <set>
#include <utility>

namespace koravi {

// Reads koravi.ini into Settings and writes it back with the user's comments, unknown keys and
// line order kept. A table of fields drives it, giving each key its range or names and its
// accessors. ResetIniSettings has to run before ReadIniText, which adds to the kept lines and does
// not clear them. During a read LineReader stores each value and notes where its key stood;
// WriteIniText later walks those places, fills in the current values and appends the settings that
// had none. IniWorthSaving tells the caller whether a file is needed at all.
const IniFieldList& SettingsIniFields() {
  // One row per koravi.ini setting (see settings.h); the member holds the default.
  static const IniFieldList kIniFields = {
      OnOffSetting<&Settings::keyNamesOnKeyboard>("key_names_on_keyboard"),
      IntMapSetting<&Settings::midiPart>("midi_part", 0, 255),
      ChoiceMapSetting<&Settings::midiHand>("midi_hand", "both:right:left:"),
      IntSetting<&Settings::inputOffset>("input_offset_ms", -300, 300),
      IntSetting<&Settings::audioOffset>("audio_offset_ms", -300, 300),
      IntSetting<&Settings::displayOffset>("display_offset_ms", -300, 300),
      OnOffSetting<&Settings::fastSlow>("fast_slow"),
      IntSetting<&Settings::musicVolume>("music_volume", 0, 100),
      IntSetting<&Settings::waveVolume>("wave_volume", 0, 100),
      ChoiceSetting<&Settings::sort>("sort",
                                     "none:title:artist:genre:comment:level:folder:file_name:"),
      OnOffSetting<&Settings::musicPreview>("music_preview"),
  };
  return kIniFields;
}

// The lines a load keeps in Settings for the next save.
struct IniCodec {
  static std::vector<IniLine>& Lines(Settings* s) { return s->files.iniLines_; }
  static const std::vector<IniLine>& Lines(const Settings& s) { return s.files.iniLines_; }
  // Separate from having lines: an empty file that was read leaves no lines but still counts as
  // read, so it is saved again.
  static bool WasRead(const Settings& s) { return s.files.iniRead_; }
  static void MarkRead(Settings* s) { s->files.iniRead_ = true; }
  static void Forget(Settings* s) {
    s->files.iniLines_.clear();
    s->files.iniRead_ = false;
  }
};

namespace ini_detail {
// Each name ends with a colon, the last one too, so colons count names: "both:right:left:" gives
// 3.
int32_t CountNames(const char* names) {
  int32_t n = 0;
  for (const char* c = names; *c; ++c) n += *c == ':';
  return n;
}
}  // namespace ini_detail

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Compares without regard to ASCII case, so "Both" matches "both". The casts matter because
// tolower is undefined for a negative char.
bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// Name `index` of a choice list; "" outside it.
std::string_view NameAt(std::string_view names, int32_t index) {
  for (int32_t i = 0; !names.empty(); ++i) {
    const size_t colon = names.find(':');
    // A name without its closing colon is not found, which is why the lists end with one.
    if (colon == std::string_view::npos) break;
    if (i == index) return names.substr(0, colon);
    names.remove_prefix(colon + 1);
  }
  return {};
}

// Entry names become part of a key, so '=', spaces and '#' are refused; with them a written line
// would not read back as the same entry.
bool IsEntryName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-' && c != '.')
      return false;
  }
  return true;
}

// A decimal number, saturated to the int64 range (so far too large still counts as a
// number, then clamped); false when the text is not one.
bool ParseNumber(std::string_view text, int64_t* out) {
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  int64_t value = 0;
  constexpr int64_t kCap = int64_t{1} << 40;  // far beyond any int32 range
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // Past 2^40 further digits are checked but no longer added, so value stays below about 1.1e13
    // and cannot overflow. A 30-digit number thus still lands outside the field's range and is
    // clamped, while "12x" is rejected.
    if (value < kCap) value = value * 10 + (c - '0');
  }
  *out = negative ? -value : value;
  return true;
}

// The value of `text` for `field`, or why it is none.
bool ParseValue(const IniField& field, std::string_view text, int64_t* value, std::string* why) {
  if (field.names == nullptr) {
    if (ParseNumber(text, value)) return true;
    *why = "is not a number";
    return false;
  }
  for (int32_t i = 0; i <= field.max; ++i) {
    if (SameLetters(text, NameAt(field.names, i))) {
      *value = i;
      return true;
    }
  }
  // Other spellings are accepted for on/off fields only; the message below lists just the field's
  // own names.
  if (field.onOff) {
    constexpr std::pair<const char*, int32_t> kAliases[] = {{"0", 0},    {"1", 1},  {"false", 0},
                                                            {"true", 1}, {"no", 0}, {"yes", 1}};
    for (const auto& [name, v] : kAliases) {
      if (SameLetters(text, name)) {
        *value = v;
        return true;
      }
    }
  }
  *why = "is not one of";
  for (int32_t i = 0; i <= field.max; ++i)
    *why += std::string(i ? ", " : " ") + std::string(NameAt(field.names, i));
  return false;
}

std::string ValueText(const IniField& field, int32_t value) {
  if (field.names == nullptr) return std::to_string(value);
  return std::string(NameAt(field.names, value));
}

// The field a key belongs to, with the entry name for a map ("" for a single value).
const IniField* FindField(const IniFieldList& fields, std::string_view key, std::string* entry) {
  // Keys match with exact case. For a map named "midi_part", "midi_part.piano" gives the entry
  // "piano"; "midi_part" and "midi_part." match nothing and are treated as unknown keys. The
  // result points into `fields`, which must outlive it.
  for (const IniField& f : fields) {
    const std::string_view name = f.key;
    if (f.entriesOf == nullptr) {
      if (key == name) return &f;
    } else if (key.size() > name.size() + 1 && key.substr(0, name.size()) == name &&
               key[name.size()] == '.') {
      *entry = std::string(key.substr(name.size() + 1));
      return &f;
    }
  }
  return nullptr;
}

// State of one pass over the text. It holds references and views, so it must not outlive the
// ReadIniText call that builds it; `seen` starts empty for each pass.
struct LineReader {
  const IniFieldList& fields;
  Settings* s;
  const IniLog& log;
  std::string_view fileName;
  std::set<std::string> seen;

  void Say(int32_t line, const std::string& what) const {
    if (log) log(std::string(fileName) + " line " + std::to_string(line) + what);
  }

  // The line's place in the kept lines, if it keeps one.
  void Read(int32_t number, std::string_view raw) {
    const std::string_view line = Trim(raw);
    if (line.empty() || line.front() == '#') return Keep(raw, "");
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || Trim(line.substr(0, eq)).empty()) {
      // Reported but not kept, so the next save leaves this line out.
      return Say(number, " ignored: not a `key = value` line: " + std::string(line));
    }
    const std::string key(Trim(line.substr(0, eq)));
    const std::string_view text = Trim(line.substr(eq + 1));
    std::string entry;
    const IniField* field = FindField(fields, key, &entry);
    if (field == nullptr) return Keep(raw, "");  // another version's key: kept as it is
    if (field->entriesOf != nullptr && !IsEntryName(entry)) {
      return Say(number, " ignored: " + key + " is not a name of letters, digits, _ - .");
    }
    int64_t value = 0;
    std::string why;
    if (!ParseValue(*field, text, &value, &why)) {
      Say(number, " ignored: " + key + " = " + std::string(text) + " " + why);
    } else {
      Apply(number, *field, entry, key, value);
    }
    // The place is kept even when the value was refused; the save then writes the member's current
    // value there.
    Keep({}, key);
  }

  void Apply(int32_t number, const IniField& f, const std::string& entry, const std::string& key,
             int64_t value) {
    // With a range of 0..100, 150 becomes 100 and -5 becomes 0. Clamping comes before the casts
    // below, which could otherwise cut a large int64 to an unrelated number.
    if (value < f.min || value > f.max) {
      const int64_t clamped = value < f.min ? f.min : f.max;
      Say(number, ": " + key + " = " + std::to_string(value) + " is outside " +
                      std::to_string(f.min) + ".." + std::to_string(f.max) + "; " +
                      std::to_string(clamped) + " is used");
      value = clamped;
    }
    if (f.entriesIn != nullptr) {
      f.entriesIn(s)[entry] = static_cast<int32_t>(value);
    } else {
      f.set(s, static_cast<int32_t>(value));
    }
  }

  // A known key keeps only its first place; a later line for it is read but not kept.
  void Keep(std::string_view raw, const std::string& key) {
    // For "fast_slow" given twice, the later valid value wins but is saved at the first line's
    // position.
    if (!key.empty() && !seen.insert(key).second) return;
    // The writer ends lines with LF alone, so a kept CR would leave mixed line endings.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    IniCodec::Lines(s).push_back({key.empty() ? std::string(raw) : std::string(), key});
  }
};

// A default-constructed Settings, built once, is the source of the defaults for both the reset and
// the check before saving.
const Settings& Fresh() {
  static const Settings fresh{};
  return fresh;
}

}  // namespace

void ResetIniSettings(const IniFieldList& fields, Settings* s) {
  for (const IniField& f : fields) {
    if (f.entriesIn != nullptr) {
      f.entriesIn(s).clear();  // a map starts empty
    } else {
      f.set(s, f.get(Fresh()));
    }
  }
  IniCodec::Forget(s);
}

void ReadIniText(std::string_view text, const IniFieldList& fields, Settings* s, const IniLog& log,
                 std::string_view fileName) {
  LineReader reader{fields, s, log, fileName, {}};
  int32_t number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a final newline `end` is npos and substr takes the rest, so the last line is still
    // read.
    const std::string_view line = text.substr(0, end);
    reader.Read(++number, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  IniCodec::MarkRead(s);
}

std::string WriteIniText(const Settings& s, const IniFieldList& fields) {
  std::string out;
  if (IniCodec::Lines(s).empty()) {
    out += "# KORAVI STAGE settings that option.dat has no room for: one `key = value` per line.\n";
  }
  // Keys already put out. This stops the second loop from repeating a setting that was written at
  // its kept place.
  std::set<std::string> written;
  const auto put = [&](const IniField& f, const std::string& key, int32_t value) {
    if (!written.insert(key).second) return;
    out += key + " = " + ValueText(f, value) + "\n";
  };
  for (const IniLine& line : IniCodec::Lines(s)) {
    if (line.key.empty()) {
      out += line.text + "\n";
      continue;
    }
    std::string entry;
    const IniField* f = FindField(fields, line.key, &entry);
    // Unknown keys are kept as plain text with an empty key, so this happens only if the load used
    // a different field list.
    if (f == nullptr) continue;
    if (f->entriesOf == nullptr) {
      put(*f, line.key, f->get(s));
    } else {
      const IniEntries& map = f->entriesOf(s);
      const auto it = map.find(entry);
      if (it != map.end()) put(*f, line.key, it->second);  // an entry since removed goes
    }
  }
  // Settings without a kept line follow at the end, in table order.
  for (const IniField& f : fields) {
    if (f.entriesOf == nullptr) {
      put(f, f.key, f.get(s));
      continue;
    }
    for (const auto& [name, value] : f.entriesOf(s)) {
      // An entry whose name the reader would refuse, such as "a b", is not written.
      if (IsEntryName(name)) put(f, std::string(f.key) + "." + name, value);
    }
  }
  return out;
}

// Untouched defaults with no file read give false, so no file is created for them. Once a file was
// read the answer stays true even if all values return to their defaults, since the old text would
// otherwise remain on disk.
bool IniWorthSaving(const Settings& s, const IniFieldList& fields) {
  if (IniCodec::WasRead(s)) return true;
  for (const IniField& f : fields) {
    if (f.entriesOf != nullptr ? !f.entriesOf(s).empty() : f.get(s) != f.get(Fresh())) return true;
  }
  return false;
}

}  // namespace koravi
