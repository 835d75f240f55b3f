// koravi.ini, the text file beside option.dat: one `key = value` per line, '#' starts a
// comment line. Each known key is a row of kIniFields (settings_ini.cpp) bound to one typed
// member of `Settings`; settings.h says how to add one. The reader never fails: a line it
// cannot use is ignored and named in the log, a number outside its row's range is clamped and
// named; comments, blank lines and keys it does not know are kept for the next write, in
// their places.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/field_access.h"
#include "settings/settings.h"

namespace koravi {

// One row of the table. The accessors are made from a member pointer by the functions below;
// a row is either a single value (get, set) or a map (entriesOf, entriesIn).
struct IniField {
  const char* key;    // the key; for a map, the prefix before '.'
  int32_t min, max;   // the range a number is clamped to
  const char* names;  // null: the value is a number; else its choice list ("off:on:")
  bool onOff;         // also read 0/1, false/true, no/yes
  int32_t (*get)(const Settings&) = nullptr;
  void (*set)(Settings*, int32_t) = nullptr;
  const IniEntries& (*entriesOf)(const Settings&) = nullptr;
  IniEntries& (*entriesIn)(Settings*) = nullptr;
};

namespace ini_detail {
template <auto kMember>
const IniEntries& EntriesOf(const Settings& s) {
  return s.*kMember;
}
template <auto kMember>
IniEntries& EntriesIn(Settings* s) {
  return s->*kMember;
}
template <auto kMember>
IniField Single(const char* key, int32_t min, int32_t max, const char* names, bool onOff) {
  return {key, min, max, names, onOff, &FieldGet<kMember>, &FieldSet<kMember>, nullptr, nullptr};
}
int32_t CountNames(const char* names);
}  // namespace ini_detail

// An integral member, written as a decimal number.
template <auto kMember>
IniField IntSetting(const char* key, int32_t min, int32_t max) {
  return ini_detail::Single<kMember>(key, min, max, nullptr, false);
}
// A bool member, written "on" or "off".
template <auto kMember>
IniField OnOffSetting(const char* key) {
  return ini_detail::Single<kMember>(key, 0, 1, "off:on:", true);
}
// An enum class member numbered 0, 1, ...; written by its name in `names` ("title:artist:").
template <auto kMember>
IniField ChoiceSetting(const char* key, const char* names) {
  return ini_detail::Single<kMember>(key, 0, ini_detail::CountNames(names) - 1, names, false);
}
// A std::map<std::string, int32_t> member, one `prefix.NAME = value` line per entry: each
// value a number in [min, max] ...
template <auto kMember>
IniField IntMapSetting(const char* prefix, int32_t min, int32_t max) {
  return {prefix,
          min,
          max,
          nullptr,
          false,
          nullptr,
          nullptr,
          &ini_detail::EntriesOf<kMember>,
          &ini_detail::EntriesIn<kMember>};
}
// ... or each value one of `names` ("left:right:both:"), numbered from 0.
template <auto kMember>
IniField ChoiceMapSetting(const char* prefix, const char* names) {
  IniField f = IntMapSetting<kMember>(prefix, 0, ini_detail::CountNames(names) - 1);
  f.names = names;
  return f;
}

using IniFieldList = std::vector<IniField>;
using IniLog = SettingsLog;

// The rows of koravi.ini.
const IniFieldList& SettingsIniFields();

// Every field of `fields` back to the default (its member initializer); nothing kept.
void ResetIniSettings(const IniFieldList& fields, Settings* s);
// Reads `text` over the current values; `fileName` names the file in the log lines.
void ReadIniText(std::string_view text, const IniFieldList& fields, Settings* s, const IniLog& log,
                 std::string_view fileName = kSettingsIniName);
// The file for `s`: the kept lines in order with each known key's current value in its place,
// then the known keys the file did not have.
std::string WriteIniText(const Settings& s, const IniFieldList& fields);
// Whether a save writes the file: it was read, or a value is not its default.
bool IniWorthSaving(const Settings& s, const IniFieldList& fields);

}  // namespace koravi
