// The song menu: the title card of the chosen song, its compile behind a "Now Loading..."
// frame, and the items that start its plays or show its documents.
//
// The compiled song lives exactly as long as the menu: made on entry, deleted on leaving,
// with the MIDI event queue cleared both times. The song's clear record is created (and
// dated today) on entry even when the compile fails. The items are NORMAL, AUTO PLAY and
// VIEW MODE, then SPARTA after more than ten clears and LESSON after more than ten plays
// beyond half the clears; a failed compile offers ERROR LOG in their place. DOCUMENT, REPORT
// (with `Debug Report` on) and MUSIC SELECT follow. PageUp and PageDown set the tempo of the
// next play (50 to 200 %, every opening starts at 100); the speed, hidden and silent options
// work as in the music select.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "input/input.h"
#include "platform/plane.h"
#include "screens/game_context.h"
#include "screens/menu_item_list.h"
#include "screens/midi_song_session.h"
#include "screens/song_records.h"
#include "script/compiled_song.h"

namespace koravi {

// Item values besides the play modes (0, 1, 2, 4, 7).
constexpr int32_t kItemErrorLog = 5, kItemDocument = 6, kItemReport = 9, kItemMusicSelect = 10;
// A MIDI song's own items: its part and hand (Decide or Right steps on, Left back), and the
// converted script saved beside the file.
constexpr int32_t kItemPart = 11, kItemHands = 12, kItemSaveScript = 13;

class SongMenu {
 public:
  SongMenu(GameContext& ctx, SongRecordLookup& records, int32_t songIndex);
  // Leaving: the compiled song goes and the MIDI event queue is cleared.
  ~SongMenu();
  SongMenu(const SongMenu&) = delete;
  SongMenu& operator=(const SongMenu&) = delete;

  // Records the opening, draws the title card, shows the loading frame, compiles and builds
  // the items.
  void Enter();
  // One frame's commands. True when the menu is to be left.
  bool Act(const MenuInput& in);
  void Draw();

  const MenuItemList& Items() const { return items_; }
  int32_t Cursor() const { return cursor_; }
  int32_t TempoPercent() const { return tempo_; }
  const CompiledSong* Song() const { return song_.get(); }
  // Set for a MIDI song.
  const MidiSongSession* Midi() const { return midi_ ? &*midi_ : nullptr; }
  // The last line SAVE AS SCRIPT or REPORT left ("saved as ...", where the report went or
  // that it could not be written), empty when none.
  const std::string& Notice() const { return notice_; }
  // Whether the keys set now play the song's chips.
  const std::string& CoverageLine() const { return coverageLine_; }

 private:
  // The genre, title and artist; the artist keeps right of `artistLeft` (the coverage line's
  // end once it is known, since both share the card's last line).
  void DrawTitleCard(int32_t artistLeft);
  void ShowLoadingFrame();
  void Compile();
  void BuildItems(const SongRecordCounts& record);
  // Runs the item; true when the menu is to be left.
  bool ActOn(int32_t value);
  bool Play(int32_t mode);
  // The song again with the new part or hand, its items rebuilt, the cursor kept on `value`.
  void Recompile(int32_t value);
  void StepMidiChoice(int32_t value, int32_t step);
  void SaveScript();
  void WriteReport();
  std::string RecordFileName() const;

  GameContext& ctx_;
  SongRecordLookup& records_;
  const SongEntry& entry_;
  std::unique_ptr<const CompiledSong> song_;
  platform::Plane titleCard_;
  MenuItemList items_;
  int32_t cursor_ = 0;
  int32_t tempo_ = 100;
  std::optional<MidiSongSession> midi_;
  std::string notice_;
  std::string coverageLine_;
  bool replaceAsked_ = false;  // SAVE AS SCRIPT found the file there and asked once
};

// The screen for song `songIndex` of the current list; returns 0. An index outside the list
// shows nothing.
int32_t RunSongMenu(GameContext& ctx, SongRecordLookup& records, int32_t songIndex);

}  // namespace koravi
