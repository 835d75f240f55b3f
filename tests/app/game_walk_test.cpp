// The whole game on the headless backends, as a player walks it: main menu, START, the song,
// a play and its result, the music select, EXIT; then what clear.dat and ranking.dat hold.
// The keys are typed when the screen that takes them is on show (found from the texts and
// images of the last presented frame), so the walk does not depend on how many frames a
// screen or a play takes. Every present moves the virtual clock by 1 ms.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "import/midi_corpus.h"
#include "import/midi_file.h"
#include "platform/headless/headless_midi.h"
#include "platform/input_devices.h"
#include "play/play.h"
#include "records/clear_records.h"
#include "records/day_number.h"
#include "records/play_history.h"
#include "settings/settings.h"
#include "songs/midi_song.h"
#include "settings/option_file_bytes.h"

namespace koravi {
namespace {

namespace fs = std::filesystem;
using platform::HeadlessPlatform;
using testing::RecordingText;
using testing::ScopedWorkFolder;
namespace dik = platform::dik;

constexpr uint8_t kKeyZ = 0x2C;  // plays octave 3's C (note slot 42) with the default keys
constexpr int32_t kToday = DayNumber(6, 15);

// Sixteen quarter notes of octave 3's C at 120 BPM, one every 48 ticks from tick 0; every
// key sounds on channel 1 at velocity 100.
constexpr const char* kSong =
    "#title Walk Song\n#artist Tester\n#genre Test\n#playlevel 2\n#bpm 120\n#start\n"
    "m0\n\"all\"[@1 v100]\n"
    "m1 o3 l4 c c c c\nm2 c c c c\nm3 c c c c\nm4 c c c c\n#\n";
constexpr int32_t kChips = 16;

std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The game's own play screen, with the tick of the frame it drew last kept for the player.
class TickDrawer final : public PlayDrawer {
 public:
  explicit TickDrawer(std::unique_ptr<PlayDrawer> inner) : inner_(std::move(inner)) {}
  void LoadSkin(const char* skinFile) override { inner_->LoadSkin(skinFile); }
  const SkinTimes& Times() const override { return inner_->Times(); }
  void BeginPlay(const char* title) override { inner_->BeginPlay(title); }
  void SetWord(const std::string& text) override { inner_->SetWord(text); }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override {
    inner_->DrawPlayScreen(song, state, chips, drawingCursor, tick);
    lastTick = tick;
    ++frames;
  }
  int32_t lastTick = INT32_MIN;
  int64_t frames = 0;

 private:
  std::unique_ptr<PlayDrawer> inner_;
};

// The player: runs one step after another; a step waits until its screen is on show, waits
// `settle` frames more, then taps its keys two frames apart (so that each is a new press).
class Walk {
 public:
  struct Step {
    const char* what;
    std::function<bool()> onShow;
    std::vector<uint8_t> keys;
    int32_t settle = 2;
  };

  Walk(HeadlessPlatform& hp, RecordingText& text) : hp_(hp), text_(text) {}
  void Add(Step step) { steps_.push_back(std::move(step)); }
  // Also taps `key` in the play at each of `ticks`, held for 20 frames.
  void PlayKeys(TickDrawer* drawer, uint8_t key, std::vector<int32_t> ticks) {
    drawer_ = drawer;
    playKey_ = key;
    playTicks_ = std::move(ticks);
  }

  // Called at every pump; ends the game after `limit` pumps whatever happened.
  void OnPump() {
    if (++pumps_ > kLimit) {
      hp_.app.RequestQuit();
      return;
    }
    Player();
    if (step_ < steps_.size()) Advance();
    text_.Forget();  // from here on: what the coming frame draws
  }
  size_t StepsDone() const { return step_; }
  const char* Waiting() const { return step_ < steps_.size() ? steps_[step_].what : "nothing"; }

 private:
  static constexpr int64_t kLimit = 200000;

  void Advance() {
    Step& s = steps_[step_];
    if (shownFor_ == 0 && !s.onShow()) return;
    ++shownFor_;
    const int64_t k = shownFor_ - 1 - s.settle;
    if (k < 0 || k % 2 != 0) return;
    const size_t n = static_cast<size_t>(k / 2);
    if (n < s.keys.size()) {
      hp_.keyboard.Tap(s.keys[n]);
      if (n + 1 == s.keys.size()) {
        ++step_;
        shownFor_ = 0;
      }
    } else {  // a step without keys only waits for its screen
      ++step_;
      shownFor_ = 0;
    }
  }

  void Player() {
    if (!drawer_ || nextTick_ >= playTicks_.size()) return;
    if (releaseIn_ > 0 && --releaseIn_ == 0) hp_.keyboard.Release(playKey_);
    if (releaseIn_ == 0 && drawer_->lastTick >= playTicks_[nextTick_]) {
      hp_.keyboard.Press(playKey_);
      releaseIn_ = 20;
      ++nextTick_;
    }
  }

  HeadlessPlatform& hp_;
  RecordingText& text_;
  std::vector<Step> steps_;
  size_t step_ = 0;
  int64_t shownFor_ = 0;
  int64_t pumps_ = 0;
  TickDrawer* drawer_ = nullptr;
  uint8_t playKey_ = 0;
  std::vector<int32_t> playTicks_;
  size_t nextTick_ = 0;
  int32_t releaseIn_ = 0;
};

// The two record files the game wrote at exit, read with the game's own decoders.
void ReadSavedRecords(ClearRecords* records, PlayHistory* history) {
  std::string problem;
  const std::vector<uint8_t> clear = FileBytes("clear.dat");
  ASSERT_TRUE(DecodeClearRecords(clear.data(), clear.size(), records, &problem)) << problem;
  const std::vector<uint8_t> ranking = FileBytes("ranking.dat");
  ASSERT_TRUE(DecodePlayHistory(ranking.data(), ranking.size(), history, &problem)) << problem;
}

struct GameWalkTest : ::testing::Test {
  GameWalkTest() : folder("game_walk"), recording(hp.text) {
    hp.view.Use(recording);
    hp.view.Use(midiOut);  // the play's sound goes out through a port that logs it
    // The images and skins of the game's working folder, and one song of our own.
    for (const char* sub : {"image", "skin"})
      fs::copy(fs::path(KORAVI_GAME_DIR) / sub, sub, fs::copy_options::recursive);
    fs::create_directories("songs/walk");
    std::ofstream("songs/walk/walk.pms", std::ios::binary) << kSong;
    // Thousands of frames: look at each as it is presented instead of keeping a copy.
    hp.display.KeepLastFrame(false);
    hp.display.SetPresentHook([this] {
      resultShown = ShowsResultBack(hp.display.BackBuffer());
      hp.clock.Advance(1);
    });
    hp.app.SetPumpHook([this] { walk.OnPump(); });
  }
  ~GameWalkTest() override {
    hp.app.SetPumpHook(nullptr);
    hp.display.SetPresentHook(nullptr);
  }

  bool Drew(const char* text) const { return recording.Saw(text); }
  // The result screen is on show: most of the frame is its background image.
  bool ShowsResultBack(const platform::Plane& frame) const {
    if (!app) return false;
    const platform::Plane& back = app->Context().assets.images[kImageResultBack];
    if (back.Empty()) return false;
    int32_t same = 0, total = 0;
    for (int32_t y = 4; y < 480; y += 40) {
      for (int32_t x = 4; x < 640; x += 40) {
        ++total;
        if (frame.Pixel(x, y) == back.Pixel(x, y)) ++same;
      }
    }
    return same * 2 > total;
  }
  // From the main menu to the song's menu, where `modeDowns` Downs pick the mode.
  void WalkToThePlay(int32_t modeDowns) {
    walk.Add({"main menu", [this] { return Drew("START"); }, {dik::kReturn}});
    walk.Add({"music select", [this] { return Drew("Track:001/001"); }, {dik::kReturn}});
    std::vector<uint8_t> keys(modeDowns, dik::kDown);
    keys.push_back(dik::kReturn);
    walk.Add({"song menu", [this] { return Drew("AUTO PLAY"); }, keys});
  }
  // From the result screen back to the music select and out of the game.
  void WalkOut() {
    // The count-up takes the first 100 frames; Escape then leads to the music select.
    walk.Add({"result", [this] { return resultShown; }, {dik::kEscape}, 110});
    walk.Add({"music select again", [this] { return Drew("Track:001/001"); }, {dik::kEscape}});
    walk.Add({"main menu again",
              [this] { return Drew("START"); },
              {dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kDown,
               dik::kReturn}});  // EXIT
  }

  ScopedWorkFolder folder;
  HeadlessPlatform hp;
  RecordingText recording;
  platform::RecordingMidiOutputPorts midiOut{[this] { return hp.clock.NowMs(); }};
  Walk walk{hp, recording};
  GameApp* app = nullptr;
  bool resultShown = false;  // by the frame presented last
};

TEST_F(GameWalkTest, AutoPlayFromTheMainMenuAndBackStoresNoPlay) {
  GameApp game(hp.View());
  app = &game;
  GameContext& ctx = game.Context();
  ctx.session.today = [] { return kToday; };
  game.StartUp();
  ASSERT_EQ(ctx.session.songCount, 1);
  auto drawer = std::make_unique<TickDrawer>(std::move(ctx.assets.playDrawer));
  TickDrawer* ticks = drawer.get();
  ctx.assets.playDrawer = std::move(drawer);
  WalkToThePlay(1);  // AUTO PLAY
  WalkOut();
  game.SceneLoop();
  EXPECT_EQ(walk.StepsDone(), 6u) << "stopped waiting for the " << walk.Waiting();
  EXPECT_GT(ticks->frames, 0);
  EXPECT_EQ(ctx.session.playRequest.mode, kModeAutoPlay);
  EXPECT_EQ(ctx.handOff.playState.greatCount, kChips);  // the play ran to its end
  // Every chip sounded: a note-on of its key (note 60 with the default note base) with the
  // velocity the key definition gives (v100 sends 99).
  int32_t noteOns = 0;
  for (const std::string& line : midiOut.Lines()) {
    if (line.find(" 90 3c 63") != std::string::npos) ++noteOns;
  }
  EXPECT_EQ(noteOns, kChips);
  game.Shutdown();

  // Opening the song made its record, dated today; the play itself counted for nothing.
  ClearRecords records;
  PlayHistory history;
  ReadSavedRecords(&records, &history);
  const ClearRecord* record = records.Find("Walk Song", "walk.pms");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->playCount, 0);
  EXPECT_EQ(record->clearCount, 0);
  EXPECT_EQ(record->bestScore, 0);
  EXPECT_EQ(record->lastDate, kToday);
  EXPECT_TRUE(history.Entries().empty());
  // Images, skin and files all read and written without a failure.
  EXPECT_FALSE(fs::exists("ErrorLog.txt"))
      << std::string(std::istreambuf_iterator<char>(std::ifstream("ErrorLog.txt").rdbuf()), {});
}

TEST_F(GameWalkTest, NormalPlayByKeysGoesIntoTheRecordAndTheHistory) {
  GameApp game(hp.View());
  app = &game;
  GameContext& ctx = game.Context();
  ctx.session.today = [] { return kToday; };
  game.StartUp();
  ASSERT_EQ(ctx.session.songCount, 1);
  auto drawer = std::make_unique<TickDrawer>(std::move(ctx.assets.playDrawer));
  TickDrawer* ticks = drawer.get();
  ctx.assets.playDrawer = std::move(drawer);
  std::vector<int32_t> chipTicks;
  for (int32_t i = 0; i < kChips; ++i) chipTicks.push_back(48 * i);
  walk.PlayKeys(ticks, kKeyZ, chipTicks);
  WalkToThePlay(0);  // NORMAL
  WalkOut();
  game.SceneLoop();
  EXPECT_EQ(walk.StepsDone(), 6u) << "stopped waiting for the " << walk.Waiting();
  EXPECT_EQ(ctx.session.playRequest.mode, kModeNormal);
  EXPECT_EQ(ctx.session.playRequest.tempoPercent, 100);
  const PlayState& played = ctx.handOff.playState;
  EXPECT_EQ(played.greatCount, kChips);
  EXPECT_EQ(played.missCount, 0);
  EXPECT_EQ(played.score, 1000000);  // every chip GREAT
  EXPECT_GE(played.gauge, kGaugeClear);
  const ClearRecord* inMemory = ctx.session.clearRecords.Find("Walk Song", "walk.pms");
  ASSERT_NE(inMemory, nullptr);
  EXPECT_EQ(inMemory->playCount, 1);
  game.Shutdown();

  ClearRecords records;
  PlayHistory history;
  ReadSavedRecords(&records, &history);
  const ClearRecord* record = records.Find("Walk Song", "walk.pms");
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->playCount, 1);
  EXPECT_EQ(record->clearCount, 1);
  EXPECT_EQ(record->bestGreat, kChips);
  EXPECT_EQ(record->bestGood, 0);
  EXPECT_EQ(record->bestMiss, 0);
  EXPECT_EQ(record->bestMaxCombo, kChips);
  EXPECT_EQ(record->bestMaxGreatCombo, kChips);
  EXPECT_EQ(record->bestScore, 1000000);
  EXPECT_EQ(record->lastDate, kToday);
  ASSERT_EQ(history.Entries().size(), 1u);
  EXPECT_EQ(history.Entries()[0].title, "Walk Song");
  EXPECT_EQ(history.Entries()[0].date, kToday);
}

// ---- a MIDI file among the songs ----

// "Midi Walk": a right hand of eight quarter notes of middle C (octave 3's C, key Z) and a left
// hand of four half notes an octave lower, at 120 BPM.
std::vector<uint8_t> MidiWalkSong() {
  importtest::TrackBuilder title, right, left;
  title.Name("Midi Walk");
  right.Name("Piano RH");
  left.Name("Piano LH");
  for (int32_t i = 0; i < 8; ++i) right.Note(i * 96, 80, 0, 60);
  for (int32_t i = 0; i < 4; ++i) left.Note(i * 192, 180, 0, 48);
  midifile::MidiFile f;
  f.ticksPerBeat = 96;
  f.tracks = {title.Finish(), right.Finish(), left.Finish()};
  return midifile::WriteMidiFile(f);
}
constexpr int32_t kRightHandChips = 8, kMidiChips = 12;

struct MidiWalkTest : GameWalkTest {
  MidiWalkTest() {
    fs::remove_all("songs/walk");
    fs::create_directories("songs/midi");
    const std::vector<uint8_t> bytes = MidiWalkSong();
    std::ofstream("songs/midi/walk.mid", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  // The song menu of a MIDI song lists NORMAL, AUTO PLAY, VIEW MODE, PART, HANDS, SAVE AS
  // SCRIPT, MUSIC SELECT; `keys` are typed there.
  void WalkToTheSongMenu(std::vector<uint8_t> keys) {
    walk.Add({"main menu", [this] { return Drew("START"); }, {dik::kReturn}});
    walk.Add({"music select", [this] { return Drew("Track:001/001"); }, {dik::kReturn}});
    walk.Add({"song menu", [this] { return Drew("HANDS"); }, std::move(keys)});
  }
  void StartGame(GameApp& game) {
    app = &game;
    game.Context().session.today = [] { return kToday; };
    game.StartUp();
  }
};

TEST_F(MidiWalkTest, AutoPlayOfTheWholeSongScoresEveryChip) {
  GameApp game(hp.View());
  StartGame(game);
  GameContext& ctx = game.Context();
  ASSERT_EQ(ctx.session.songCount, 1);
  EXPECT_EQ(ctx.session.songs.entries[0]->title, "Midi Walk");
  WalkToTheSongMenu({dik::kDown, dik::kReturn});  // AUTO PLAY
  WalkOut();
  game.SceneLoop();
  EXPECT_EQ(walk.StepsDone(), 6u) << "stopped waiting for the " << walk.Waiting();
  EXPECT_EQ(ctx.session.playRequest.mode, kModeAutoPlay);
  EXPECT_EQ(ctx.handOff.playState.greatCount, kMidiChips);  // both hands are chips
  EXPECT_EQ(ctx.handOff.playState.score, 1000000);
  game.Shutdown();
  ClearRecords records;
  PlayHistory history;
  ReadSavedRecords(&records, &history);
  const ClearRecord* record = records.Find("Midi Walk", "walk.mid");
  ASSERT_NE(record, nullptr);  // opened: dated, no play counted
  EXPECT_EQ(record->playCount, 0);
  EXPECT_TRUE(history.Entries().empty());
}

// HANDS picked once (right), then NORMAL played by keys: the play is the right hand's chart,
// stored apart from the whole song, and the choice is in koravi.ini for the next start.
TEST_F(MidiWalkTest, NormalPlayOfTheRightHandIsStoredApartAndTheChoiceRemembered) {
  GameApp game(hp.View());
  StartGame(game);
  GameContext& ctx = game.Context();
  auto drawer = std::make_unique<TickDrawer>(std::move(ctx.assets.playDrawer));
  TickDrawer* ticks = drawer.get();
  ctx.assets.playDrawer = std::move(drawer);
  std::vector<int32_t> chipTicks;
  for (int32_t i = 0; i < kRightHandChips; ++i) chipTicks.push_back(48 * i);
  walk.PlayKeys(ticks, kKeyZ, chipTicks);
  WalkToTheSongMenu({dik::kDown, dik::kDown, dik::kDown, dik::kDown, dik::kReturn,  // HANDS
                     dik::kUp, dik::kUp, dik::kUp, dik::kUp, dik::kReturn});        // NORMAL
  WalkOut();
  game.SceneLoop();
  EXPECT_EQ(walk.StepsDone(), 6u) << "stopped waiting for the " << walk.Waiting();
  EXPECT_EQ(ctx.session.playRequest.mode, kModeNormal);
  const PlayState& played = ctx.handOff.playState;
  EXPECT_EQ(played.greatCount, kRightHandChips);
  EXPECT_EQ(played.missCount, 0);
  EXPECT_EQ(played.score, 1000000);
  game.Shutdown();

  ClearRecords records;
  PlayHistory history;
  ReadSavedRecords(&records, &history);
  const ClearRecord* hand = records.Find("Midi Walk", "walk.mid|right");
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->playCount, 1);
  EXPECT_EQ(hand->clearCount, 1);
  EXPECT_EQ(hand->bestScore, 1000000);
  EXPECT_EQ(hand->bestGreat, kRightHandChips);
  const ClearRecord* whole = records.Find("Midi Walk", "walk.mid");
  ASSERT_NE(whole, nullptr);  // opened before the hand was picked; never played
  EXPECT_EQ(whole->playCount, 0);
  ASSERT_EQ(history.Entries().size(), 1u);

  Settings again;
  LoadSettings(&again, "option.dat");
  EXPECT_EQ(RememberedChoice(again, "walk.mid").hand, midiimport::Hand::kRight);
  EXPECT_EQ(RememberedChoice(again, "walk.mid").part, 0);
}

// The frame loops' sleeps, taken as a real clock takes them: time moves on by each.
class SleepingClock final : public platform::Clock {
 public:
  explicit SleepingClock(platform::VirtualClock& clock) : clock_(clock) {}
  int64_t NowMs() const override { return clock_.NowMs(); }
  void SleepMs(int32_t ms) override {
    longest = std::max(longest, ms);
    clock_.Advance(ms);
  }
  int32_t longest = 0;

 private:
  platform::VirtualClock& clock_;
};

// An option.dat with `Sleep` and `MIDI Delay` far out of range: the game starts, the play
// runs to its end with every chip sounded, and the game ends, with one log line for each.
TEST_F(GameWalkTest, HugeSleepAndMidiDelayInTheFileStillPlayToTheEnd) {
  testing::WriteOptionFile("option.dat", testing::OptionFileWith({{536, INT_MAX},     // Sleep
                                                                  {532, INT_MAX}}));  // MIDI Delay
  SleepingClock clock(hp.clock);
  hp.view.Use(clock);
  GameApp game(hp.View());
  app = &game;
  GameContext& ctx = game.Context();
  ctx.session.today = [] { return kToday; };
  game.StartUp();
  ASSERT_EQ(ctx.session.songCount, 1);
  WalkToThePlay(1);  // AUTO PLAY
  WalkOut();
  game.SceneLoop();
  game.Shutdown();
  EXPECT_EQ(walk.StepsDone(), 6u) << "stopped waiting for the " << walk.Waiting();
  EXPECT_EQ(ctx.handOff.playState.greatCount, kChips);
  EXPECT_LE(clock.longest, 5);
  int32_t noteOns = 0;
  for (const std::string& line : midiOut.Lines()) {
    if (line.find(" 90 3c 63") != std::string::npos) ++noteOns;
  }
  EXPECT_EQ(noteOns, kChips);
  std::ifstream in("ErrorLog.txt");
  std::vector<std::string> log;
  for (std::string line; std::getline(in, line);) log.push_back(line.substr(line.find(" : ") + 3));
  EXPECT_EQ(log, (std::vector<std::string>{
                     "option.dat: MIDI Delay is 2147483647, outside 0..5; 2 is used",
                     "option.dat: Sleep is 2147483647, outside 0..5; 1 is used"}));
}

}  // namespace
}  // namespace koravi
