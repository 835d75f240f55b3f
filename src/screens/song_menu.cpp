/*
 * Runs the menu of one chosen song, from loading and compiling it to starting plays of it. Enter
 * opens the clear record, shows a loading frame, compiles the song and builds the items from the
 * record and the compiled header. After that RunSongMenu alternates Act, which handles one frame's
 * input, and Draw, until Act returns true or the frame ends. Changing a MIDI song's part or hands
 * goes through Recompile, which replaces the song, the record and the items together. The song
 * header and script errors live in the context's handOff, where the compile, the items, the report
 * and the play all read them.
 */
#include "screens/song_menu.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>

#include "midi/midi_event_queue.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/text.h"
#include "play/play.h"
#include "screens/music_select.h"
#include "screens/screen_frame.h"
#include "screens/screen_help.h"
#include "screens/screen_layouts.h"
#include "screens/song_coverage.h"
#include "screens/screens.h"
#include "screens/text_viewer.h"
#include "script/compiler.h"
#include "songs/midi_song.h"
#include "songs/song_table.h"

namespace koravi {
namespace {

constexpr const SongMenuLayout& kLayout = kSongMenuLayout;
// Up to 8 items start at 340, since 340 + 8 * 16 = 468. A ninth moves the top up to 324, so the
// last row still ends at 468.
int32_t ItemsTop(int32_t count) {
  return std::min(kLayout.itemsTop, kLayout.itemsBottom - kLayout.itemHeight * count);
}
constexpr const char* kShortcuts = "Left Shift + NORMAL: SPARTA   Right Shift + NORMAL: LESSON";
constexpr int32_t kTempoMin = 50, kTempoMax = 200, kTempoStep = 10;
constexpr const char* kTempoHint = "PgUp/PgDn: tempo (only 100 % is stored)";

// More than this many clears offer SPARTA; more plays beyond half the clears, LESSON.
constexpr int32_t kExtraModeThreshold = 10;

}  // namespace

// Dereferences the table entry at once, so the index must be in range and the entry set;
// RunSongMenu checks both before it constructs the menu.
SongMenu::SongMenu(GameContext& ctx, SongRecordLookup& records, int32_t songIndex)
    : ctx_(ctx), records_(records), entry_(*ctx.session.songs.entries[songIndex]) {}

// Runs on every way out of RunSongMenu's loop, so the queue is cleared however the menu is left.
SongMenu::~SongMenu() {
  song_.reset();
  ctx_.services.midiQueue->Clear();
}

void SongMenu::Enter() {
  // Must come first: RecordFileName on the next line asks midi_ for the name when there is one.
  if (IsMidiSongName(entry_.fileName)) midi_.emplace(entry_, ctx_.session.settings);
  const SongRecordCounts record = records_.Open(entry_.title, RecordFileName());
  // The loading frame needs a card before the coverage line is known, so the artist gets the full
  // width for now.
  DrawTitleCard(kLayout.cardLeft);
  song_.reset();
  ctx_.services.midiQueue->Clear();
  ctx_.services.platform.sound().ReleaseAll();  // the compile loads the song's own
  ResetSongHeader(&ctx_.handOff.songHeader);
  ShowLoadingFrame();
  Compile();
  if (!coverageLine_.empty()) {
    const int32_t coverageRight =
        kLayout.midiLinesX +
        ctx_.services.platform.text().Measure(coverageLine_, CoverageTextStyle()).width;
    DrawTitleCard(std::max(kLayout.cardLeft, coverageRight + kLayout.coverageGap));
  }
  BuildItems(record);
  cursor_ = 0;
  tempo_ = 100;
}

// Draws the three texts once into a plane of their own, which the loading frame and Draw then copy
// over the picture; `artistLeft` is the leftmost x the artist may reach. Create is called again
// for the second drawing, so the card starts over with its new artist width.
void SongMenu::DrawTitleCard(int32_t artistLeft) {
  platform::TextRenderer& text = ctx_.services.platform.text();
  titleCard_.Create(platform::kScreenWidth, platform::kScreenHeight);
  titleCard_.SetColorKey(0);
  constexpr int32_t width = kLayout.cardRight - kLayout.cardLeft;
  struct CardText {
    // References, not copies: the strings and looks belong to entry_ and kLayout, which outlive
    // this array.
    const std::string& text;
    const TextLook& look;
    int32_t x, y, width;
  };
  const CardText texts[] = {
      {entry_.genre, kLayout.genre, kLayout.cardLeft, kLayout.genreY, width},
      {entry_.artist, kLayout.artist, kLayout.cardRight, kLayout.artistY,
       kLayout.cardRight - artistLeft},
      {entry_.title, kLayout.title, kLayout.cardCentre, kLayout.titleY, width},
  };
  // Each x is an anchor whose meaning follows the align: left edge for the genre, right edge for
  // the artist, centre for the title. Measuring the shortened text keeps a cut title centred.
  for (const CardText& t : texts) {
    DrawAligned(text, titleCard_, t.x, t.y, FitText(text, t.text, t.look.style, t.width),
                t.look.style, t.look.align);
  }
}

// Presents by itself, because Enter runs before the ScreenFrame exists and the compile that
// follows would otherwise leave the previous screen standing.
void SongMenu::ShowLoadingFrame() {
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageDataLoad]);
  back.Blt(0, 0, titleCard_);
  ctx_.services.platform.text().Draw(back, kLayout.loadingX, kLayout.loadingY, "Now Loading...",
                                     MenuTextStyle());
  ctx_.services.platform.display().Present();
}

// Expects its caller to have reset the header and released the sounds, as Enter and Recompile do.
// The header texts are set after that reset, so that it does not wipe them.
void SongMenu::Compile() {
  SongHeader& header = ctx_.handOff.songHeader;
  SetHeaderText(header.songFolder, entry_.folder.c_str());
  SetHeaderText(header.title, entry_.title.c_str());
  SetHeaderText(header.scriptFile, entry_.fileName.c_str());
  CompileContext compile{header, ctx_.handOff.scriptErrors,
                         ChoiceIndex(ctx_.session.settings.difficult),
                         &ctx_.services.platform.sound(), &ctx_.services.platform.errorLog()};
  // Built in a local first, so song_ is set only once the compile and the message spacing are
  // done.
  auto song = std::make_unique<CompiledSong>();
  if (midi_) {
    midi_->Compile(song.get(), compile);
  } else {
    CompileSong(entry_.folder + entry_.fileName, song.get(), compile);
  }
  song->SpaceMidiMessages(ctx_.session.settings.midiDelay);
  song_ = std::move(song);  // the chart: read-only from here on, whatever plays it
  const KeySources sources = ConnectedKeySources(ctx_);
  const SlotSet chips = ChipSlotsOf(*song_);
  // Stays empty for a song without chips, which Enter takes as a sign to leave the card alone. The
  // line is fitted to 600 - 40 = 560 pixels and reflects the devices connected at this compile,
  // not at each frame.
  coverageLine_ = chips.none()
                      ? std::string()
                      : FitText(ctx_.services.platform.text(),
                                koravi::CoverageLine(
                                    CoverChips(ctx_.session.settings, sources, chips), sources),
                                CoverageTextStyle(), kLayout.cardRight - kLayout.midiLinesX);
}

// Offers only what the last compile allows, so it must run after Compile has filled the header.
// ActOn relies on this: with errors in the header no play mode is in the list, and the save item
// appears only for a converted MIDI song.
void SongMenu::BuildItems(const SongRecordCounts& record) {
  items_.Clear();
  const SongHeader& header = ctx_.handOff.songHeader;
  if (!header.hasErrors) {
    items_.Add("NORMAL", kModeNormal);
    items_.Add("AUTO PLAY", kModeAutoPlay);
    items_.Add("VIEW MODE", kModeView);
    // SPARTA needs at least 11 clears. LESSON counts plays less half the clears: 20 plays with 18
    // clears give 20 - 9 = 11 and offer it, 19 plays give 10 and do not.
    if (record.clearCount > kExtraModeThreshold) items_.Add("SPARTA", kModeSparta);
    // Widened: counts read from a damaged file may be anything.
    if (int64_t{record.playCount} - record.clearCount / 2 > kExtraModeThreshold)
      items_.Add("LESSON", kModeLesson);
  } else {
    items_.Add("ERROR LOG", kItemErrorLog);
  }
  if (midi_ && midi_->Converted()) {
    items_.Add("PART", kItemPart);
    items_.Add("HANDS", kItemHands);
    items_.Add("SAVE AS SCRIPT", kItemSaveScript);
  }
  if (header.documentPresent == 1) items_.Add("DOCUMENT", kItemDocument);
  if (ctx_.session.settings.debugReport) items_.Add("REPORT", kItemReport);
  items_.Add("MUSIC SELECT", kItemMusicSelect);
}

// Handles one frame's input and returns true when the menu is to be left. A decide takes
// precedence over a cancel in the same frame.
bool SongMenu::Act(const MenuInput& in) {
  const PlayOptionKeys options =
      ReadPlayOptionKeys(in, *ctx_.services.keyboard);  // before any play
  const int32_t before = cursor_;
  if (in.up && cursor_ > 0) --cursor_;
  if (in.down && cursor_ < items_.Count() - 1) ++cursor_;
  // Moving away withdraws a pending question about replacing the script, so a later SAVE AS SCRIPT
  // has to ask again.
  if (cursor_ != before) replaceAsked_ = false;
  // Left and right together cancel out. A step may rebuild the items and move the cursor, so the
  // decide below reads the value afresh.
  if (in.left != in.right) StepMidiChoice(items_.Value(cursor_), in.right ? 1 : -1);
  if (in.decide) {
    if (ActOn(items_.Value(cursor_))) return true;
  } else if (in.cancel) {
    return true;
  }
  ApplyPlayOptionKeys(options, &ctx_.session.playRequest);
  // Tempo starts at 100 and moves by 10 within 50 to 200, so it can return to exactly 100, the
  // value Draw tests for.
  if (in.pageUp && tempo_ < kTempoMax) tempo_ += kTempoStep;
  if (in.pageDown && tempo_ > kTempoMin) tempo_ -= kTempoStep;
  return false;
}

// Returns true only when the menu is to be left: for MUSIC SELECT, or after a play whose answer
// asks for it. Deciding on PART or HANDS steps forward like the right key.
bool SongMenu::ActOn(int32_t value) {
  switch (value) {
    case kItemDocument: ShowFile(ctx_, ctx_.handOff.songHeader.documentPath); return false;
    case kItemErrorLog: ShowText(ctx_, ctx_.handOff.scriptErrors.text, "Error Log"); return false;
    case kItemReport: WriteReport(); return false;
    case kItemMusicSelect: return true;
    case kItemPart:
    case kItemHands: StepMidiChoice(value, 1); return false;
    case kItemSaveScript: SaveScript(); return false;
    default: return IsPlayMode(value) && Play(value);
  }
}

std::string SongMenu::RecordFileName() const {
  return midi_ ? midi_->RecordFileName() : entry_.fileName;
}

// Ignores other items and songs that are not MIDI, so Act can pass whatever value is under the
// cursor.
void SongMenu::StepMidiChoice(int32_t value, int32_t step) {
  if (!midi_ || (value != kItemPart && value != kItemHands)) return;
  if (value == kItemPart) {
    midi_->StepPart(step);
  } else {
    midi_->StepHand(step);
  }
  Recompile(value);
}

// Clears the old song, messages, sounds and header before compiling, as Enter does, but without a
// loading frame. The record is reopened because its file name depends on the MIDI choice.
void SongMenu::Recompile(int32_t value) {
  song_.reset();
  ctx_.services.midiQueue->Clear();
  ctx_.services.platform.sound().ReleaseAll();
  ResetSongHeader(&ctx_.handOff.songHeader);
  Compile();
  BuildItems(records_.Open(entry_.title, RecordFileName()));
  cursor_ = 0;
  // The new record may add or drop SPARTA and LESSON and shift the rows, so the cursor is found
  // again by value; it rests on the first item if that value is gone.
  for (int32_t n = 0; n < items_.Count(); ++n)
    if (items_.Value(n) == value) cursor_ = n;
  notice_.clear();
  replaceAsked_ = false;
}

// Replacing takes two presses: the first finds the file and sets replaceAsked_, the second passes
// it on as permission. Saving or failing clears it again.
void SongMenu::SaveScript() {
  std::string why;
  switch (midi_->SaveScript(replaceAsked_, &why)) {
    case MidiSongSession::SaveOutcome::kSaved:
      notice_ = "saved as " + midi_->ScriptName();
      replaceAsked_ = false;
      break;
    case MidiSongSession::SaveOutcome::kExists:
      notice_ = midi_->ScriptName() + " is there: SAVE AS SCRIPT again replaces it";
      replaceAsked_ = true;
      break;
    case MidiSongSession::SaveOutcome::kFailed:
      notice_ = "not saved: " + why;
      replaceAsked_ = false;
      break;
  }
}

void SongMenu::WriteReport() {
  const std::string path = entry_.folder + entry_.fileName + ".txt";
  std::string why;
  const bool written =
      WriteCompileReport(path, *song_, ctx_.handOff.songHeader, ctx_.handOff.scriptErrors, &why);
  // Named as the player finds it: the whole path, "/" as the separator, in the file system's
  // own letters (resolved after the write, which always goes to the working folder).
  std::error_code ec;
  const std::filesystem::path real = platform::ResolveGamePath(path);
  const std::filesystem::path whole = std::filesystem::absolute(real, ec);
  // If the absolute path cannot be formed, the resolved one is shown instead.
  const std::string shown = (ec ? real : whole).lexically_normal().string();
  notice_ = written ? "REPORT written to " + shown
                    : "REPORT not written: " + shown + " cannot be created";
  replaceAsked_ = false;
  // The old report, if any, is still whole; the log says why the new one is not.
  if (!written) {
    ctx_.services.platform.errorLog().Write("report " + shown + " cannot be saved (" + why +
                                            "); the old report is kept");
  }
}

// Returns true only if the player's answer is the music select; any other outcome keeps the menu
// open with the same compiled song, ready to be played again.
bool SongMenu::Play(int32_t mode) {
  PlayContext play{ctx_.session.settings,          ctx_.services.platform,
                   ctx_.services.Inputs(),         *ctx_.services.midiOut,
                   *ctx_.services.midiQueue,       ctx_.handOff.songHeader,
                   ctx_.session.playRequest,       ctx_.handOff.playState,
                   *ctx_.assets.playDrawer,        ctx_.services.resultScreen.get(),
                   ctx_.services.deviceWatch.get()};
  const PlayOutcome outcome = StartPlay(play, *song_, mode, tempo_);
  return outcome.answer == AfterResult::kMusicSelect;
}

void SongMenu::Draw() {
  platform::TextRenderer& text = ctx_.services.platform.text();
  platform::Plane& back = ctx_.services.platform.display().BackBuffer();
  back.Clear(0);
  back.Blt(0, 0, ctx_.assets.images[kImageDataLoad]);
  back.Blt(0, 0, titleCard_);
  platform::TextStyle style = MenuTextStyle();
  style.background = kLayout.cursorBackground;
  for (int32_t n = 0; n < items_.Count(); ++n) {
    // Only the cursor's row is drawn opaque, which is what makes its background box show.
    style.opaque = n == cursor_;
    text.Draw(back, kLayout.itemsX, ItemsTop(items_.Count()) + kLayout.itemHeight * n,
              items_.Label(n), style);
  }
  if (tempo_ != 100) {
    char bpm[32];
    // The padded number keeps the percent sign in one column position: "BPM  90%" is as long as
    // "BPM 110%".
    std::snprintf(bpm, sizeof(bpm), "BPM %3d%%", tempo_);
    text.Draw(back, kLayout.tempoX, kLayout.tempoY, bpm, MenuTextStyle());
  }
  text.Draw(back, kLayout.tempoHintX, kLayout.tempoHintY, kTempoHint, HelpTextStyle());
  if (midi_) {
    text.Draw(back, kLayout.midiLinesX, kLayout.midiLinesY, midi_->PartLine(), StatusTextStyle());
    text.Draw(back, kLayout.midiLinesX, kLayout.midiLinesY + kLayout.midiLineStep,
              midi_->HandsLine(), StatusTextStyle());
  }
  text.Draw(back, kLayout.midiLinesX, kLayout.coverageY, coverageLine_, CoverageTextStyle());
  if (!notice_.empty())
    text.Draw(back, kLayout.noticeX, kLayout.noticeY, notice_, StatusTextStyle());
  DrawStatusLine(text, back, ctx_.session.playRequest);
  text.Draw(back, kLayout.shortcutsX, kLayout.shortcutsY, kShortcuts, HelpTextStyle());
}

// An index out of range or an empty entry returns before anything is loaded. The result is 0 on
// every path, so it tells the caller nothing about how the menu was left.
int32_t RunSongMenu(GameContext& ctx, SongRecordLookup& records, int32_t songIndex) {
  if (songIndex < 0 || songIndex >= ctx.session.songCount || !ctx.session.songs.entries[songIndex])
    return 0;
  SongMenu menu(ctx, records, songIndex);
  menu.Enter();
  ScreenFrame frame(ctx);
  for (;;) {
    MenuInput in;
    if (!frame.Begin(&in)) return 0;
    if (menu.Act(in)) return 0;
    menu.Draw();
    frame.Show();
  }
}

// Needs ctx.session.songRecords to be set, since it is dereferenced here.
int32_t RunSongMenu(GameContext& ctx, int32_t songIndex) {
  return RunSongMenu(ctx, *ctx.session.songRecords, songIndex);
}

}  // namespace koravi
