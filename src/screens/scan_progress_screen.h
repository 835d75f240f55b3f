// What the player sees while the song folders are searched. A small folder is searched before
// anything shows; a large one (a path choice of "/") gets the loading picture with the folders
// and songs counted so far, redrawn a few times a second, and Escape or closing the window
// stops the search with the songs found until then.
#pragma once
#include <cstdint>

#include "screens/game_context.h"
#include "songs/song_scan.h"

namespace koravi {

class ScanProgressScreen final : public ScanProgress {
 public:
  static constexpr int64_t kQuietMs = 200;   // no picture for a search shorter than this
  static constexpr int64_t kRedrawMs = 100;  // then a new picture at most this often

  explicit ScanProgressScreen(GameContext& ctx) : ctx_(ctx) {}
  bool Continue(int32_t foldersEntered, int32_t songsFound) override;
  bool Stopped() const { return stopped_; }
  int32_t FramesShown() const { return frames_; }

 private:
  void Draw(int32_t folders, int32_t songs);

  GameContext& ctx_;
  bool started_ = false;
  int64_t startMs_ = 0, lastDrawMs_ = 0;
  int32_t frames_ = 0;
  bool stopped_ = false;
};

}  // namespace koravi
