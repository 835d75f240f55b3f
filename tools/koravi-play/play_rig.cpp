// The headless play rig: devices, recording MIDI output, offline audio and the frame hook
// that moves the virtual clock, feeds the scripted input and takes the shots.
#include "script/compiler.h"

#include <algorithm>
#include <array>
#include <memory>

#include "input/input.h"
#include "midi/midi_event_queue.h"
#include "midi/midi_out.h"
#include "platform/headless/headless_joystick.h"
#include "platform/headless/headless_midi.h"
#include "platform/headless/headless_platform.h"
#include "platform/image_io.h"
#include "play/play.h"
#include "play/play_screen.h"
#include "play_rig.h"
#include "resources/resource_file.h"
#include "screens/result_screen.h"
#include "screens/song_records.h"
#include "result_shot.h"
#include "rig_synth.h"
#if KORAVI_HAVE_SDL_TEXT
#include "platform/sdl/sdl_platform.h"
#endif

namespace koravi::playrig {
namespace {

// Offline rendering works at the device's own rate, and the frame arithmetic in RenderAudioTo
// depends on it.
constexpr int32_t kAudioRate = platform::HeadlessSound::kRate;
constexpr int32_t kJoystickButtons = 40;

// The sound device as the play sees it: every wave start also goes into the MIDI log.
class LoggingSound final : public platform::SoundDevice {
 public:
  LoggingSound(platform::SoundDevice& inner, platform::RecordingMidiOutputPorts& log)
      : inner_(inner), log_(log) {}
  bool SetPrimaryFormat(const platform::SoundFormat& f) override {
    return inner_.SetPrimaryFormat(f);
  }
  platform::SoundFormat PrimaryFormat() const override { return inner_.PrimaryFormat(); }
  bool Load(int32_t slot, const uint8_t* data, size_t size) override {
    return inner_.Load(slot, data, size);
  }
  bool IsLoaded(int32_t slot) const override { return inner_.IsLoaded(slot); }
  void Play(int32_t slot) override {
    // Wave starts go into the same log as the MIDI messages, so one list shows both in the order
    // they were sent. Logging comes first, and nothing the inner device does can suppress the
    // entry.
    log_.LogWave(slot);
    inner_.Play(slot);
  }
  void StopAll() override { inner_.StopAll(); }
  void ReleaseAll() override { inner_.ReleaseAll(); }
  void AttachSource(platform::AudioSource* source) override { inner_.AttachSource(source); }
  void SetVolumes(int32_t wavePercent, int32_t musicPercent) override {
    inner_.SetVolumes(wavePercent, musicPercent);
  }

 private:
  // Neither object is owned. In Rig both are declared before this wrapper, so they outlive it.
  platform::SoundDevice& inner_;
  platform::RecordingMidiOutputPorts& log_;
};

// The IPA fonts through SDL_ttf when asked for and built in; else none (the box glyphs).
std::unique_ptr<platform::TextRenderer> MakeFontText([[maybe_unused]] RigOptions::Text text,
                                                     [[maybe_unused]] platform::ErrorLog& log) {
#if KORAVI_HAVE_SDL_TEXT
  if (text == RigOptions::Text::kFonts) return std::make_unique<platform::SdlTextRenderer>(log);
#endif
  // Null is a valid answer: Rig::Text() then falls back to the platform's own renderer.
  return nullptr;
}

std::vector<InputEvent> SortedInput(std::vector<InputEvent> events) {
  // The sort has to be stable: a press and a release given for the same millisecond must apply in
  // the order written, or the key would end in the wrong state.
  std::stable_sort(events.begin(), events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.ms < b.ms; });
  return events;
}

// Packs a short MIDI message with the status in the low byte and two 7-bit data bytes above it.
// Note 60 at velocity 100 gives 0x90 | 0x3C << 8 | 0x64 << 16 = 0x643C90.
uint32_t Short(uint32_t status, uint32_t d1, uint32_t d2) {
  return status | (d1 & 0x7F) << 8 | (d2 & 0x7F) << 16;
}

// Everything one play needs, built in dependency order and torn down in reverse.
struct Rig {
  explicit Rig(const RigOptions& o)
      : options(o),
        input(SortedInput(o.input)),
        hp(o.errorLogPath),
        // Only a drawn screen shows text; a play without shots opens no font.
        fontText(o.drawScreen || !o.resultShot.empty() ? MakeFontText(o.text, hp.errorLog)
                                                       : nullptr),
        synth(o.useSynth ? CreateRigSynth(o.soundFont) : nullptr),
        ports([this] { return hp.clock.NowMs() - leadIn; }, synth ? synth->Port() : nullptr),
        sound(hp.sound, ports),
        view(hp.View()),
        keyboard(hp.keyboard),
        midiPorts({"koravi-play MIDI in"}),
        midiIn(midiPorts),
        km1(joysticks),
        km2(joysticks),
        out(ports),
        queue(out, settings, sound) {
    settings = o.settings;
    // The play reaches its devices through the view, so the logging wrapper must be registered
    // here instead of hp.sound; otherwise wave starts would be missing from the log.
    view.Use(sound);
    view.Use(Text());
    view.Use(ports);
    view.Use(midiPorts);
    view.Use(joysticks);
    // Both virtual controllers must exist before the searches below can find them. The second
    // search is given the result of the first, so the two calls cannot be swapped.
    joysticks.Add(kJoystickButtons);
    joysticks.Add(kJoystickButtons);
    const int32_t first = km1.FindKmController(-1);
    km2.FindKmController(first);
    midiIn.OpenAll();
    midiIn.SelectPort(settings.midiInDevice);
    if (synth) hp.sound.AttachSource(synth->Source());
  }
  // The synthesizer is declared after the platform and so is destroyed before it. Detaching here
  // keeps the sound device from holding a pointer to a source that is gone.
  ~Rig() { hp.sound.AttachSource(nullptr); }

  // Feeds one scripted event into the device it belongs to, so the play reads it like real input.
  // Only key and controller events use the down flag; a MIDI note is released by a second event
  // with velocity 0.
  void Apply(const InputEvent& e) {
    switch (e.kind) {
      case InputEvent::Kind::kKey:
        if (e.down)
          hp.keyboard.Press(static_cast<uint8_t>(e.a));
        else
          hp.keyboard.Release(static_cast<uint8_t>(e.a));
        break;
      case InputEvent::Kind::kMidi:
        midiPorts.SendAll(Short(0x90, static_cast<uint32_t>(e.a), static_cast<uint32_t>(e.b)));
        break;
      case InputEvent::Kind::kBend:
        // A bend value has 14 bits, sent as the low seven and then the high seven. The centre 8192
        // splits into 0 and 64.
        midiPorts.SendAll(
            Short(0xE0, static_cast<uint32_t>(e.a) & 0x7F, static_cast<uint32_t>(e.a) >> 7));
        break;
      case InputEvent::Kind::kKm:
        // Controller 1 goes to km1 and any other number to km2.
        joysticks.SetButton(e.a == 1 ? km1.JoystickId() : km2.JoystickId(), e.b, e.down);
        break;
    }
  }

  // Script time: with a lead-in of 2000, clock time 500 is -1500. Shots, input and the MIDI log
  // use this scale, so it is only right once RunPlay has set leadIn.
  int64_t Now() const { return hp.clock.NowMs() - leadIn; }
  platform::TextRenderer& Text() {
    return fontText ? *fontText : static_cast<platform::TextRenderer&>(hp.text);
  }

  // Asked while a frame is being drawn. It makes the same test as OnPresent, which looks at the
  // shots before it advances the clock, so the frame drawn for a shot is the one that gets saved.
  bool ShotDue() const {
    for (size_t i = 0; i < options.shots.size(); ++i)
      if (!shotTaken[i] && options.shots[i].ms <= Now()) return true;
    return false;
  }

  // Relies on the sorted input: the index only moves forward and stops at the first event still in
  // the future, so each event is applied once.
  void ApplyDueInput() {
    while (nextInput < input.size() && input[nextInput].ms <= Now()) Apply(input[nextInput++]);
  }

  void RenderAudioTo(int64_t elapsedMs) {
    // The target is worked out from the total time, not added up per frame, so rounding does not
    // pile up. At 44100 Hz, 1 ms gives 44 frames and 10 ms gives 441, while ten separate steps of
    // 44 would give only 440.
    const int64_t due = elapsedMs * kAudioRate / 1000;
    // Calling again for a time already rendered adds nothing, which lets RunPlay make a closing
    // call without checking.
    if (due <= renderedFrames) return;
    const int32_t count = static_cast<int32_t>(due - renderedFrames);
    const size_t at = audio.size();
    // Two samples per frame, left and right. The resize may move the buffer, so the write pointer
    // is taken after it.
    audio.resize(at + static_cast<size_t>(count) * 2);
    hp.sound.Render(audio.data() + at, count);
    renderedFrames = due;
  }

  // One present: shots of this frame, then the next frame's time, audio and input.
  void OnPresent() {
    ++frames;
    for (size_t i = 0; i < options.shots.size(); ++i) {
      if (!shotTaken[i] && options.shots[i].ms <= Now()) {
        // Marked before saving, so a file that cannot be written is tried once and not again at
        // every later frame. Several shots due in the same frame all save the same picture.
        shotTaken[i] = true;
        if (platform::SavePng(hp.display.BackBuffer(), options.shots[i].path, &shotErrors[i])) {
          shotSaved[i] = true;
          ++shotsSaved;
          lastShot = hp.display.BackBuffer();
        }
      }
    }
    // The clock moves only after the shots are taken. Audio is then rendered up to the new time
    // before the input due at that time is applied, so a new event cannot sound in the stretch
    // that came before it.
    hp.clock.Advance(options.frameMs);
    if (options.renderAudio) RenderAudioTo(hp.clock.NowMs());
    ApplyDueInput();
    // The run limit is compared with the raw clock, the other limit with script time. With a
    // lead-in of 2000, limitMs 5000 is reached at clock 7000, but runLimitMs 5000 at clock 5000.
    const bool runOver = options.runLimitMs >= 0 && hp.clock.NowMs() >= options.runLimitMs;
    if ((Now() >= options.limitMs || runOver) && !limitHit) {
      // Latched so that quit is requested once, and so that RunPlay can tell this ending from the
      // others.
      limitHit = true;
      hp.app.RequestQuit();
    }
  }

  // A reference: the caller's options must outlive the rig. Members are constructed in the order
  // declared here, whatever the initializer list says, so a device must stay below everything it
  // is built from.
  const RigOptions& options;
  const std::vector<InputEvent> input;  // in time order, equal times as given
  Settings settings{};
  int64_t leadIn = 0;
  platform::HeadlessPlatform hp;
  std::unique_ptr<platform::TextRenderer> fontText;  // null: the headless box glyphs
  std::unique_ptr<RigSynth> synth;
  platform::RecordingMidiOutputPorts ports;
  LoggingSound sound;
  platform::Platform view;
  KeyboardInput keyboard;
  platform::ScriptedMidiInputPorts midiPorts;
  MidiKeyboardInput midiIn;
  platform::VirtualJoystickSystem joysticks;
  KmController km1, km2;
  MidiOut out;
  MidiEventQueue queue;
  size_t nextInput = 0;
  // The three shot lists run parallel to options.shots. RunPlay sizes them before it installs the
  // present hook, which indexes them unchecked.
  std::vector<bool> shotTaken;
  std::vector<bool> shotSaved;
  std::vector<std::string> shotErrors;
  int32_t shotsSaved = 0;
  platform::Plane lastShot;
  int64_t frames = 0;
  int64_t renderedFrames = 0;
  std::vector<int16_t> audio;
  bool limitHit = false;
};

// The real play screen, drawing only the frames that a shot keeps.
class ShotDrawer final : public PlayDrawer {
 public:
  ShotDrawer(Rig& rig, const Settings& settings, const PlayRequest& request)
      : rig_(rig),
        screen_(
            {rig.hp.display, rig.Text(), &rig.hp.errorLog, settings, request, skinPlanes_, font_}) {
    // A font that cannot be read is only logged; the play goes on and the shots are still taken.
    ResourceFile file;
    if (file.Read("image\\font.bmp", platform::FileKind::kImage) == ResourceFile::kOk &&
        font_.LoadBitmap(file.GetMemory(), file.GetSize()))
      font_.SetColorKey(0);
    else
      rig.hp.errorLog.Write("cannot load image\\font.bmp");
  }
  void LoadSkin(const char* skinFile) override { screen_.LoadSkin(skinFile); }
  const SkinTimes& Times() const override { return screen_.Times(); }
  void BeginPlay(const char* title) override { screen_.BeginPlay(title); }
  void SetWord(const std::string& text) override { screen_.SetWord(text); }
  void DrawPlayScreen(const CompiledSong& song, const PlayState& state, const ChipStates& chips,
                      int32_t* drawingCursor, int32_t tick) override {
    // Only the drawing is skipped. Skin, title and word calls are passed on every time, so the
    // screen is up to date when a shot falls due.
    if (rig_.ShotDue()) screen_.DrawPlayScreen(song, state, chips, drawingCursor, tick);
  }

 private:
  Rig& rig_;
  // The planes are declared before screen_ because its constructor is handed them.
  std::array<platform::Plane, kSkinPlaneCount> skinPlanes_;
  platform::Plane font_;
  PlayScreen screen_;
};

// The resource reader's working folder for the time of one play.
class WorkingFolderScope {
 public:
  explicit WorkingFolderScope(const std::string& folder)
      : previous_(ResourceFile::WorkingFolder()), set_(!folder.empty()) {
    if (set_) ResourceFile::SetWorkingFolder(folder);
  }
  ~WorkingFolderScope() {
    if (set_) ResourceFile::SetWorkingFolder(previous_);
  }

 private:
  std::string previous_;
  bool set_;
};

// --shot result:FILE.png: the result screen on the rig's devices with empty records; the
// frame that ends the count-up is kept and saved, then the screen is left.
struct ResultShot {
  ResultImages images;
  SessionSongRecords records;
  std::unique_ptr<ResultScreen> screen;
};

std::unique_ptr<ResultShot> PrepareResultShot(Rig& rig, RigResult* result) {
  if (rig.options.resultShot.empty()) return nullptr;
  // On the heap, so the images and records handed to the screen keep their addresses when the
  // pointer is returned. They are declared before the screen and therefore outlive it.
  auto shot = std::make_unique<ResultShot>();
  // The return value is not needed: a missing image is reported by name in the result, and the
  // screen is built regardless.
  LoadResultImages(&shot->images, &result->resultImageMissing);
  const FrameParts parts{rig.view.app(), rig.view.display(), rig.view.clock(),
                         InputDevices{rig.keyboard, rig.midiIn, rig.km1, rig.km2}, rig.settings};
  ResultScreenParts screen{
      parts,         shot->images.objects, shot->images.back, shot->images.letters,
      shot->records, rig.view.keyboard(),  &rig.Text(),       &rig.settings};
  shot->screen = std::make_unique<ResultScreen>(screen, "", rig.options.scriptPath);
  shot->screen->SetFrameHook([&rig, result](int32_t frame) {
    if (frame != kResultCountUpFrames || result->resultShotSaved) return;
    // The frame is stored before the PNG is written, so the caller has it even when saving fails.
    // Quit is requested in both cases, so a failed save does not keep the screen open.
    result->resultFrame = rig.hp.display.BackBuffer();
    result->resultShotSaved = platform::SavePng(rig.hp.display.BackBuffer(), rig.options.resultShot,
                                                &result->resultShotError);
    rig.hp.app.RequestQuit();
  });
  return shot;
}

}  // namespace

RigResult RunPlay(const RigOptions& options) {
  RigResult result;
  auto rig = std::make_unique<Rig>(options);
  result.synthAvailable = rig->synth != nullptr;

  CompiledSong compiled;
  SongHeader compiledHeader;
  if (options.chart == nullptr) {
    ScriptErrors errors;
    // Compiling loads the waves through the rig's sound device, so the rig has to exist first. The
    // game folder is not switched in yet at this point.
    CompileContext compile{compiledHeader, errors, ChoiceIndex(rig->settings.difficult),
                           &rig->sound};
    result.compileOutcome =
        CompileScriptFile(options.scriptPath, rig->settings.midiDelay, &compiled, compile);
    result.compileErrors = errors.text;
    // A failed compile returns with only the compile fields and synthAvailable filled in; the
    // ending stays empty.
    if (result.compileOutcome != kCompileOk) return result;
  }
  // The header is dereferenced whenever a chart is given, so the two pointers must be set
  // together.
  const CompiledSong& song = options.chart != nullptr ? *options.chart : compiled;
  const SongHeader& header = options.chart != nullptr ? *options.chartHeader : compiledHeader;

  // Must come before the first ApplyDueInput, as script time depends on it. Events at or before
  // minus the lead-in are then applied ahead of the first frame.
  rig->leadIn = header.blank;
  result.leadIn = header.blank;
  rig->shotTaken.assign(options.shots.size(), false);
  rig->shotSaved.assign(options.shots.size(), false);
  rig->shotErrors.assign(options.shots.size(), {});
  // Shots are taken from the back buffer inside the hook, so no frame needs keeping.
  rig->hp.display.KeepLastFrame(false);
  rig->hp.display.SetPresentHook([r = rig.get()] { r->OnPresent(); });
  rig->ApplyDueInput();
  // Pressed on the device first, since the Update below is what brings them into the state the
  // play reads.
  for (uint8_t code : options.keysHeldAtStart) rig->hp.keyboard.Press(code);
  rig->keyboard.Update();  // the state the song menu read last, for the Shift test

  const WorkingFolderScope folder(options.gameFolder);
  std::unique_ptr<ResultShot> resultShot = PrepareResultShot(*rig, &result);
  PlayRequest request = options.request;
  PlayDrawer noDrawing;
  std::unique_ptr<ShotDrawer> screen;
  if (options.drawer == nullptr && options.drawScreen)
    screen = std::make_unique<ShotDrawer>(*rig, rig->settings, request);
  // The caller's drawer wins, then the real screen, and otherwise the base class stands in.
  PlayDrawer& drawer = options.drawer != nullptr ? *options.drawer
                       : screen != nullptr       ? *screen
                                                 : noDrawing;
  // Refers to the result's own field, so the play's counts land there directly.
  PlayState& state = result.state;
  PlayContext ctx{
      rig->settings, rig->view,  InputDevices{rig->keyboard, rig->midiIn, rig->km1, rig->km2},
      rig->out,      rig->queue, header,
      request,       state,      drawer,
      nullptr};
  if (resultShot) ctx.resultScreen = resultShot->screen.get();
  result.outcome = StartPlay(ctx, song, options.mode, options.tempoPercent);
  if (options.renderAudio) rig->RenderAudioTo(rig->hp.clock.NowMs());

  // The limit is tested first because it also ends the play through a quit request, which could
  // otherwise be reported as another ending.
  if (rig->limitHit)
    result.ended = "limit";
  else if (result.outcome.loopResult == kLoopLeft)
    result.ended = "leave";
  else if (result.outcome.abortRequested)
    result.ended = "abort";
  else
    result.ended = "song";
  result.chips = song.chipCount;
  result.frames = rig->frames;
  result.midiLog = rig->ports.Lines();
  result.audio = std::move(rig->audio);
  result.shotsSaved = rig->shotsSaved;
  result.endMs = rig->Now();
  for (size_t i = 0; i < options.shots.size(); ++i) {
    result.shotOutcomes.push_back(!rig->shotTaken[i]  ? RigResult::kShotNotReached
                                  : rig->shotSaved[i] ? RigResult::kShotSaved
                                                      : RigResult::kShotNotWritten);
  }
  result.shotErrors = std::move(rig->shotErrors);
  result.lastShot = std::move(rig->lastShot);
  return result;
}

// The macro has to be defined as a number, 0 included: an undefined name passes the #if above but
// does not compile here.
bool FontTextAvailable() { return KORAVI_HAVE_SDL_TEXT != 0; }

std::string FormatResult(const RigResult& r) {
  const PlayState& s = r.state;
  std::string text;
  auto line = [&text](const char* name, const std::string& value) {
    text += name;
    text += '=';
    text += value;
    text += '\n';
  };
  auto num = [&line](const char* name, int64_t value) { line(name, std::to_string(value)); };
  line("ended", r.ended);
  num("great", s.greatCount);
  num("good", s.goodCount);
  num("miss", s.missCount);
  num("maxcombo", s.maxCombo);
  num("maxgreatcombo", s.maxGreatCombo);
  num("score", s.score);
  num("gauge", s.gauge);
  num("chips", r.chips);
  num("judged", s.judgedCount);
  // Derived from the final gauge: 1 at or above the clear mark, 0 below it.
  num("cleared", s.gauge >= kGaugeClear ? 1 : 0);
  std::string history;
  for (int32_t i = 0; i < kHistoryLength; ++i) {
    if (i != 0) history += ',';
    history += std::to_string(s.judgmentHistory[i]);
  }
  line("history", history);
  const HitErrorSummary& e = s.hitErrors;
  num("hit_errors", e.count);
  num("hit_median", e.median);
  num("hit_spread", e.spread);
  num("early", e.early);
  num("late", e.late);
  num("fast", e.fast);
  num("slow", e.slow);
  return text;
}

}  // namespace koravi::playrig
