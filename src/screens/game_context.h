// Everything long-lived that the screens share, built in one place by GameApp and passed to
// every screen by reference, in four parts by lifetime: the services (platform, devices,
// MIDI queue), the assets (image and skin slots, the play screen), the session (settings,
// songs, records, what screens remember between visits) and the hand-off of the song in
// hand (its compile and its last play). Nothing here is a hidden global; a test builds a
// context on the headless platform and drives any screen with it.
//
// Invariant: between GameApp's start-up and shutdown every member below is valid; the
// device pointers are non-null (a device without hardware behind it simply reads nothing).
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "songs/song_table.h"
#include "input/input.h"
#include "play/device_watch.h"
#include "play/play.h"
#include "play/play_state.h"
#include "platform/plane.h"
#include "platform/platform.h"
#include "records/clear_records.h"
#include "records/day_number.h"
#include "records/play_history.h"
#include "script/script_errors.h"
#include "script/song_header.h"
#include "screens/song_records.h"

namespace koravi {

class MidiOut;
class MidiEventQueue;

constexpr int32_t kImageSlotCount = 9;
constexpr int32_t kSkinImageSlotCount = 8;

// Fixed image slots loaded at start-up.
enum ImageSlot : int32_t {
  kImageTitle = 0,
  kImageDataLoad = 1,
  kImageFont = 2,
  kImageResultObject = 3,
  kImageResultBack = 4,
  kImageSelectBack = 5,
  kImageSelectObject = 6,
  kImageMenuBack = 7,
  kImageResultLetters = 8,
};

// The services: the platform and the devices, made at start-up and gone at shutdown.
struct GameServices {
  explicit GameServices(platform::Platform& p);
  ~GameServices();
  GameServices(const GameServices&) = delete;
  GameServices& operator=(const GameServices&) = delete;

  platform::Platform& platform;

  // Devices (the sound device with its 256 slots is platform.sound).
  std::unique_ptr<MidiOut> midiOut;
  std::unique_ptr<MidiKeyboardInput> midiKeyboard;
  std::unique_ptr<KeyboardInput> keyboard;
  std::unique_ptr<KmController> km1, km2;
  // The play's pending MIDI messages and waves, on the MIDI output and the sound slots.
  std::unique_ptr<MidiEventQueue> midiQueue;
  // The MIDI ports and KM Controllers that go away and come back, on the devices above.
  std::unique_ptr<DeviceWatch> deviceWatch;

  // The four input devices as ReadMenuInput and SamplePlayKeys take them.
  InputDevices Inputs() { return InputDevices{*keyboard, *midiKeyboard, *km1, *km2}; }

  // The colour depth the start-up gave the display. `Color` takes effect at the next start,
  // so switching between window and full screen keeps this depth.
  int32_t displayBits = 16;

  // The result screen a play is started with. The start-up puts it in (it reads the devices
  // and the session's records); without one a play goes straight back to the song menu.
  std::unique_ptr<PlayResultScreen> resultScreen;
};

// The assets: the drawing surfaces and what draws from the skin, loaded at start-up.
struct GameAssets {
  std::array<platform::Plane, kImageSlotCount> images;
  std::array<platform::Plane, kSkinImageSlotCount> skinImages;
  platform::Plane workA, workB;
  // The play screen, drawn from the skin image slots. The start-up puts it in; the base
  // drawer draws nothing.
  std::unique_ptr<PlayDrawer> playDrawer = std::make_unique<PlayDrawer>();
};

// The session: what the player has and has chosen, from start-up to exit.
struct GameSession {
  Settings settings{};  // all 0 until the start-up loads option.dat

  SongTable songs;
  int32_t songCount = 0;
  // Said on the main menu the first time it shows, then cleared (such as a working folder
  // that cannot be written).
  std::string mainMenuNotice;

  // The records: loaded at start-up, changed in memory by the song menu and the result
  // screen, written at exit when `Score Save` is On.
  ClearRecords clearRecords;
  PlayHistory playHistory;
  // Today's day number for everything that dates a record; tests set their own day.
  std::function<int32_t()> today = TodayDayNumber;
  // The clear records as the screens look them up (the start-up's reads and dates
  // clearRecords).
  std::unique_ptr<SongRecordLookup> songRecords = std::make_unique<SessionSongRecords>();

  // What screens remember between visits.
  int32_t mainMenuCursor = 0;
  int32_t musicSelectCursor = 0;  // the song under the music select's cursor
  PlayRequest playRequest;        // hidden, silent and speed carry over from song to song
};

// The hand-off of one song: its compile (the header and the messages, readable until the
// next compile) and the state of its last play, which the result screen reads.
struct PlayHandOff {
  SongHeader songHeader{};
  ScriptErrors scriptErrors;
  PlayState playState{};
};

// Everything long-lived that the screens share, by lifetime.
struct GameContext {
  explicit GameContext(platform::Platform& p) : services(p) {}

  GameServices services;
  GameAssets assets;
  GameSession session;
  PlayHandOff handOff;
};

}  // namespace koravi
