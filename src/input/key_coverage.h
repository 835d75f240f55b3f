// Whether the keys the player has can play a song's chips: the PC keys of the key table, a
// MIDI keyboard (seven octaves from `midiInputBase`, its bender on the wheels) and the KM
// Controllers (two octaves each, their wheels), with Auto Shift (any octave's key hits a chip
// of the same note) and Auto Wheel (the wheels play themselves). The answer is one line for
// the song screens: either that every chip is covered, or which octaves and wheels have no
// key and how to play them anyway.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>

#include "settings/settings.h"

namespace koravi {

constexpr int32_t kCoverageSlots = 107;  // key slots 0..97, wheel slots 101..106
using SlotSet = std::bitset<kCoverageSlots>;

// The devices connected now, besides the PC keyboard (always there).
struct KeySources {
  bool midiKeyboard = false;      // MIDI Input on and at least one port open
  bool km1 = false, km2 = false;  // KM Controller on and the controller found
};

struct KeyCoverage {
  bool covered = true;
  bool byAutoShift = false;  // some chips are reached only through Auto Shift
  std::bitset<7> missingOctaves;
  bool leftWheelMissing = false, rightWheelMissing = false;
};

// The slots some key of the sources presses.
SlotSet PlayableSlots(const Settings& s, const KeySources& sources);
KeyCoverage CoverChips(const Settings& s, const KeySources& sources, const SlotSet& chipSlots);
// "Every chip is on your keys (PC keyboard)", or
// "Octaves 2 5 have no keys: KEY SET, MIDI keyboard, Auto Shift".
std::string CoverageLine(const KeyCoverage& coverage, const KeySources& sources);

}  // namespace koravi
