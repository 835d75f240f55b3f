// Starting a play: the skin that fits the song's octaves, the MIDI output bracket, Shift
// turning NORMAL into SPARTA or LESSON, the request for the result screen, the loop, then
// silencing, closing and the result screen after NORMAL and AUTO PLAY.
#include <string>

#include "input/keyboard_input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "play/device_watch.h"
#include "play/play.h"
#include "play/play_engine.h"

namespace koravi {
namespace {

constexpr int32_t kNarrowLowestOctave = 3;
constexpr int32_t kNarrowHighestOctave = 4;

const char* SkinFor(const SongValues& v) {
  return v.lowestOctave >= kNarrowLowestOctave && v.highestOctave <= kNarrowHighestOctave
             ? "skin\\def2oct.txt"
             : "skin\\defwide.txt";
}

// Right Shift wins when both are held.
int32_t ModeWithShift(KeyboardInput& keyboard, int32_t mode) {
  if (mode != kModeNormal) return mode;
  if (keyboard.IsPress(platform::dik::kRShift)) return kModeLesson;
  if (keyboard.IsPress(platform::dik::kLShift)) return kModeSparta;
  return mode;
}

}  // namespace

PlayOutcome StartPlay(PlayContext& ctx, const CompiledSong& song, int32_t mode,
                      int32_t tempoPercent) {
  PlayOutcome outcome;
  if (!IsPlayMode(mode)) return outcome;
  const SongValues values = ReadSongValues(ctx.header);
  ctx.drawer.LoadSkin(SkinFor(values));
  const int32_t port = ctx.settings.midiOutDevice;
  const std::string portText =
      "MIDI output " + std::to_string(port) + " (" + ctx.midiOut.PortName(port) + ")";
  if (!BeginPlayOutput(ctx.midiOut, ctx.settings, values.resetKind) &&
      ctx.midiOut.FirstFailureOf(port))
    ctx.platform.errorLog().Write(portText + " cannot be opened");
  mode = ModeWithShift(ctx.input.keyboard, mode);
  ctx.request.mode = mode;
  ctx.request.tempoPercent = tempoPercent;

  PlayEngine engine(ctx, song, values, mode);
  // An output unplugged and plugged in again mid-play sounds as it did: reset, then the
  // programs and controllers the song has set so far.
  const DeviceWatch::PlayScope watching(ctx.devices, [&ctx, &engine, &values] {
    SendReset(ctx.midiOut, values.resetKind);
    engine.ResendSoundSetup();
  });
  outcome.started = true;
  outcome.mode = mode;
  outcome.loopResult = engine.RunLoop();
  engine.SummarizeHitErrors();
  outcome.abortRequested = engine.AbortRequested();
  // A port unplugged during the play refuses what follows; the play goes on without it.
  if (ctx.midiOut.IsOpen() && ctx.midiOut.RefusedSends() > 0 && ctx.midiOut.FirstFailureOf(port))
    ctx.platform.errorLog().Write(portText + " went away during the play");

  EndPlayOutput(ctx.midiOut, ctx.settings);
  engine.StopWaves();
  if ((mode == kModeNormal || mode == kModeAutoPlay) && ctx.resultScreen != nullptr)
    outcome.answer = ctx.resultScreen->ShowResult(ctx.state, ctx.request);
  return outcome;
}

}  // namespace koravi
