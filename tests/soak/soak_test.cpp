// Soak: every bundled song played in AUTO PLAY, one after another, inside one running game
// (the start-up's objects, play screen, skins, MIDI queue and sound slots all kept between
// plays, as a player's evening keeps them), on the headless platform. Each play compiles its
// song as the song menu does, runs StartPlay to the song's end and shows the result screen.
//
// KORAVI_SOAK_PLAYS sets the number of plays over every bundled song (make soak: 200, under
// LeakSanitizer in the sanitizer build); without it a short run plays the first three songs.
// Checked: every play ends at the song's end with chips judged and none missed; with two
// rounds or more, the resident memory after the last play is within 5 % of what it was
// after the first round (by then every song has been compiled once, so the allocator has
// seen the largest of them). Leaks are LeakSanitizer's to report at exit in the sanitizer
// build, where `make sanitize` runs the short run too.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/game_app.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "play/play.h"
#include "screens/result_screen.h"
#include "platform/headless/headless_platform.h"
#include "script/compiler.h"
#include "script/song_header.h"
#include "songs/song_table.h"

// The sanitizer build holds freed memory back in a quarantine to catch late uses; here it
// would only look like growth, so this one binary keeps none. Leak checking stays on.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0:detect_leaks=1"; }

namespace koravi {
namespace {

namespace fs = std::filesystem;
using testing::ScopedWorkFolder;

int64_t ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return int64_t{resident} * ::sysconf(_SC_PAGESIZE);
}

// KORAVI_SOAK_PLAYS, or 0 for the short run.
int32_t PlaysAsked() {
  const char* text = std::getenv("KORAVI_SOAK_PLAYS");
  return text != nullptr && std::atoi(text) > 0 ? std::atoi(text) : 0;
}

TEST(Soak, EveryBundledSongInAutoPlayOneAfterAnother) {
  ScopedWorkFolder folder("soak");
  koravi::testing::CopyGameData(KORAVI_GAME_DIR, folder.Path());
  platform::HeadlessPlatform hp;
  hp.display.SetPresentHook([&hp] { hp.clock.Advance(16); });  // a 60 Hz display
  hp.display.KeepLastFrame(false);
  GameApp app(hp.View());
  app.StartUp();
  GameContext& ctx = app.Context();
  ASSERT_GE(ctx.session.songCount, 12);  // the bundled songs and demos
  // The short run: the first three songs once each.
  const int32_t asked = PlaysAsked();
  const int32_t songs = ctx.session.songCount;
  const int32_t plays = asked > 0 ? asked : 3;
  // Each play ends on the game's result screen, left with Return once it has counted up.
  // (It files the result under the entry the music select chose last, the first one here.)
  auto* results = dynamic_cast<ResultScreen*>(ctx.services.resultScreen.get());
  ASSERT_NE(results, nullptr);
  int32_t resultsShown = 0;
  results->SetFrameHook([&](int32_t frame) {
    if (frame == 1) ++resultsShown;
    if (frame >= kResultCountUpFrames) hp.keyboard.Tap(platform::dik::kReturn);
  });

  int64_t baseline = 0, last = 0;
  for (int32_t n = 0; n < plays; ++n) {
    const SongEntry& entry = *ctx.session.songs.entries[n % songs];
    SCOPED_TRACE(std::to_string(n) + ": " + entry.folder + entry.fileName);
    // As the song menu opens a song: its own waves only, a fresh header named after the entry.
    auto song = std::make_unique<CompiledSong>();
    ctx.services.midiQueue->Clear();
    ctx.services.platform.sound().ReleaseAll();
    SongHeader& header = ctx.handOff.songHeader;
    ResetSongHeader(&header);
    SetHeaderText(header.songFolder, entry.folder.c_str());
    SetHeaderText(header.title, entry.title.c_str());
    SetHeaderText(header.scriptFile, entry.fileName.c_str());
    CompileContext compile{ctx.handOff.songHeader, ctx.handOff.scriptErrors,
                           ChoiceIndex(ctx.session.settings.difficult),
                           &ctx.services.platform.sound()};
    ASSERT_EQ(CompileSong(entry.folder + entry.fileName, song.get(), compile), kCompileOk);
    song->SpaceMidiMessages(ctx.session.settings.midiDelay);
    PlayContext play{ctx.session.settings,    ctx.services.platform,
                     ctx.services.Inputs(),   *ctx.services.midiOut,
                     *ctx.services.midiQueue, ctx.handOff.songHeader,
                     ctx.session.playRequest, ctx.handOff.playState,
                     *ctx.assets.playDrawer,  ctx.services.resultScreen.get()};
    const PlayOutcome outcome = StartPlay(play, *song, kModeAutoPlay, 100);
    EXPECT_TRUE(outcome.started);
    EXPECT_EQ(outcome.loopResult, kLoopEnded);
    EXPECT_GT(ctx.handOff.playState.judgedCount, 0);
    EXPECT_EQ(ctx.handOff.playState.missCount, 0);  // AUTO PLAY misses nothing
    EXPECT_EQ(resultsShown, n + 1);
    song.reset();
    ctx.services.midiQueue->Clear();
    last = ResidentBytes();
    if (n == std::min(songs, plays) - 1) baseline = last;
    if (HasFatalFailure()) break;
  }
  std::printf(
      "soak: %d plays of %d songs; resident %.1f MiB as the baseline, %.1f MiB after "
      "the last play\n",
      plays, songs, baseline / 1048576.0, last / 1048576.0);
  // The first rounds still warm the allocator up (a short run grows by a few per cent); the
  // memory check needs a second round at least.
  if (plays >= 2 * songs) {
    ASSERT_GT(baseline, 0);
    EXPECT_LE(last, baseline + baseline / 20);
  }
  results->SetFrameHook(nullptr);
  app.Shutdown();
}

}  // namespace
}  // namespace koravi
