// GameApp's start-up and shutdown. The scene loop and its table are in scene_loop.cpp.
#include "app/game_app.h"

#include <iterator>
#include <string>

#include "midi/midi_event_queue.h"
#include "platform/files.h"
#include "app/record_wiring.h"
#include "midi/midi_out.h"
#include "play/play_screen.h"
#include "records/clear_records.h"
#include "records/play_history.h"
#include "resources/resource_file.h"
#include "screens/options_screen.h"
#include "screens/path_select.h"
#include "screens/scan_progress_screen.h"
#include "settings/settings.h"
#include "songs/song_scan.h"

namespace koravi {
namespace {

struct ImageFile {
  ImageSlot slot;
  const char* path;
  bool transparentBlack;
};
// Read in this order at start-up; every slot but the result letters keys out black.
constexpr ImageFile kImageFiles[] = {
    {kImageTitle, "image\\title.bmp", true},
    {kImageDataLoad, "image\\dataload.bmp", true},
    {kImageFont, "image\\font.bmp", true},
    {kImageResultObject, "image\\resultobj.bmp", true},
    {kImageResultBack, "image\\resultbg.bmp", true},
    {kImageSelectBack, "image\\selback.bmp", true},
    {kImageSelectObject, "image\\koravi_selectm_obj0.bmp", true},
    {kImageMenuBack, "image\\kabe.bmp", true},
    {kImageResultLetters, "image\\result_moji2.bmp", false},
};
static_assert(std::size(kImageFiles) == kImageSlotCount, "one file per image slot");

void LoadClearFile(GameContext& ctx) {
  LoadClearRecords(&ctx.session.clearRecords, kClearFile, ctx.services.platform.errorLog());
}
void LoadRankingFile(GameContext& ctx) {
  LoadPlayHistory(&ctx.session.playHistory, kRankingFile, ctx.services.platform.errorLog());
}
void SaveClearFile(GameContext& ctx) {
  SaveClearRecords(ctx.session.clearRecords, ctx.session.today(), kClearFile,
                   ctx.services.platform.errorLog());
}
void SaveRankingFile(GameContext& ctx) {
  SavePlayHistory(&ctx.session.playHistory, ctx.session.today(), kRankingFile,
                  ctx.services.platform.errorLog());
}

}  // namespace

GameApp::GameApp(platform::Platform& platform, AppHooks hooks)
    : ctx_(platform), hooks_(std::move(hooks)) {
  if (!hooks_.loadClearRecords) hooks_.loadClearRecords = LoadClearFile;
  if (!hooks_.loadPlayHistory) hooks_.loadPlayHistory = LoadRankingFile;
  if (!hooks_.saveClearRecords) hooks_.saveClearRecords = SaveClearFile;
  if (!hooks_.savePlayHistory) hooks_.savePlayHistory = SaveRankingFile;
  if (!hooks_.scanBootFolder) {
    hooks_.scanBootFolder = [](GameContext& ctx) {
      ScanProgressScreen progress(ctx);
      return ScanBootFolder(ctx.session.songs, &progress);
    };
  }
  if (!hooks_.selectPath) hooks_.selectPath = SelectPath;
}

GameApp::~GameApp() {
  if (started_) DestroyObjects();
}

int32_t GameApp::Run() {
  StartUp();
  SceneLoop();
  Shutdown();
  return outOfMemory_ ? kExitOutOfMemory : 0;
}

void GameApp::CreateObjects() {
  platform::Platform& p = ctx_.services.platform;
  // The display is the platform's: its back buffer exists from here on.
  for (platform::Plane& plane : ctx_.assets.images) plane.Release();
  for (platform::Plane& plane : ctx_.assets.skinImages) plane.Release();
  // The play screen draws from the skin image slots and the small font of image slot 2.
  static_assert(kSkinImageSlotCount == kSkinPlaneCount, "the skin loads into the skin slots");
  ctx_.assets.playDrawer = std::make_unique<PlayScreen>(PlayScreenParts{
      p.display(), p.text(), &p.errorLog(), ctx_.session.settings, ctx_.session.playRequest,
      ctx_.assets.skinImages, ctx_.assets.images[kImageFont]});
  ctx_.assets.workA.Create(platform::kScreenWidth, platform::kScreenHeight);
  ctx_.assets.workB.Create(platform::kScreenWidth, platform::kScreenHeight);
  p.sound().ReleaseAll();
  ctx_.services.midiOut = std::make_unique<MidiOut>(p.midiOut());
  ctx_.services.midiQueue =
      std::make_unique<MidiEventQueue>(*ctx_.services.midiOut, ctx_.session.settings, p.sound());
  ctx_.services.midiKeyboard = std::make_unique<MidiKeyboardInput>(p.midiIn());
  ctx_.services.midiKeyboard
      ->OpenAll();  // the configured port is selected once the settings are in
  ctx_.services.keyboard = std::make_unique<KeyboardInput>(p.keyboard());
  ctx_.services.km1 = std::make_unique<KmController>(p.joysticks());
  const int32_t first = ctx_.services.km1->FindKmController(-1);
  ctx_.services.km2 = std::make_unique<KmController>(p.joysticks());
  ctx_.services.km2->FindKmController(first);
  ctx_.services.deviceWatch = std::make_unique<DeviceWatch>(
      p, ctx_.session.settings, ctx_.services.Inputs(), *ctx_.services.midiOut);
  // On the devices above and the result image slots; it goes again before the devices do.
  ctx_.session.songRecords = MakeClearRecordLookup(ctx_.session);
  ctx_.services.resultScreen = MakeGameResultScreen(ctx_, [this] { return ChosenEntry(); });
  started_ = true;
}

void GameApp::StartUp() {
  CreateObjects();
  ctx_.session.songs.Clear();
  LoadSettings(&ctx_.session.settings, "option.dat",
               ToErrorLog(&ctx_.services.platform.errorLog()));
  CheckFolderTakesSaves();
  if (hooks_.loadClearRecords) hooks_.loadClearRecords(ctx_);
  if (hooks_.loadPlayHistory) hooks_.loadPlayHistory(ctx_);
  filesRead_ = true;
  // The option pages are filled by the options screen when it is built.
  const Settings& s = ctx_.session.settings;
  ctx_.services.displayBits = ColorBits(s);
  ctx_.services.platform.display().SetMode(s.displaymode == DisplayMode::kFullScreen,
                                           ctx_.services.displayBits);
  LoadImages();
  SetFormats();
  ctx_.services.midiKeyboard->SelectPort(s.midiInDevice);
  for (int32_t slot = 0; slot < kImageSlotCount; ++slot) {
    if (kImageFiles[slot].transparentBlack) ctx_.assets.images[slot].SetColorKey(0);
  }
  ResetPlayRequest(&ctx_.session.playRequest);
  BuildFirstSongList();
}

void GameApp::CheckFolderTakesSaves() {
  // A read-only disk or folder: the game plays all the same, but the player must know at
  // once that nothing of this run will be kept, not find it out at the next start.
  std::string why;
  if (platform::FolderTakesSaves(".", &why)) return;
  ctx_.session.mainMenuNotice = "Settings and records cannot be saved in this folder";
  ctx_.services.platform.errorLog().Write("the working folder takes no files (" + why +
                                          "): settings and records cannot be saved there");
}

void GameApp::LoadImages() {
  ResourceFile file;
  for (const ImageFile& image : kImageFiles) {
    platform::Plane& plane = ctx_.assets.images[image.slot];
    // A file that cannot be read leaves an empty plane; start-up goes on regardless, and
    // the error log names the file.
    const ResourceFile::Result read = file.Read(image.path, platform::FileKind::kImage);
    if (read != ResourceFile::kOk) {
      plane.Release();
      ctx_.services.platform.errorLog().Write(std::string("image ") + image.path +
                                              " cannot be read (" + std::to_string(read) + ")");
    } else if (!plane.LoadBitmap(file.GetMemory(), file.GetSize())) {
      ctx_.services.platform.errorLog().Write(std::string("image ") + image.path +
                                              " is not a bitmap");
    }
    file.Close();
  }
}

void GameApp::SetFormats() {
  // The same format the options screen sets when the player changes it.
  ctx_.services.platform.sound().SetPrimaryFormat(SoundFormatFor(ctx_.session.settings));
  ApplyVolumes(ctx_.session.settings, ctx_.services.platform.sound());
}

void GameApp::BuildFirstSongList() {
  ctx_.session.songCount = 0;
  switch (ctx_.session.settings.defaultFolder) {
    case DefaultFolder::kTopOfPath:
      if (hooks_.selectPath) hooks_.selectPath(ctx_, 1);
      break;
    case DefaultFolder::kSelect:
      if (hooks_.selectPath) hooks_.selectPath(ctx_, -1);
      break;
    case DefaultFolder::kBootFolder:
      if (hooks_.scanBootFolder) ctx_.session.songCount = hooks_.scanBootFolder(ctx_);
      // An empty list is allowed (the music select shows none), but a songs folder that is
      // gone or cannot be read should not look like a quiet start.
      if (ctx_.session.songCount == 0)
        ctx_.services.platform.errorLog().Write("no song script found in the working folder");
      break;
  }
}

void GameApp::Shutdown() {
  SaveFiles();
  DestroyObjects();
  ctx_.session.songs.Clear();
}

void GameApp::SaveAtExit() {
  if (filesRead_) SaveFiles();
}

void GameApp::SaveFiles() {
  // A file that cannot be written costs this run's changes, never the game: say so. The old
  // file stays whole.
  (void)SaveSettings(ctx_.session.settings, "option.dat",
                     ToErrorLog(&ctx_.services.platform.errorLog()));
  if (ctx_.session.settings.scoreSave) {
    if (hooks_.saveClearRecords) hooks_.saveClearRecords(ctx_);
    if (hooks_.savePlayHistory) hooks_.savePlayHistory(ctx_);
  }
}

const SongEntry* GameApp::ChosenEntry() const {
  if (chosenSong_ < 0 || chosenSong_ >= kSongTableSize) return nullptr;
  return ctx_.session.songs.entries[static_cast<size_t>(chosenSong_)].get();
}

void GameApp::DestroyObjects() {
  if (!started_) return;
  started_ = false;
  ctx_.services.resultScreen.reset();  // it reads the devices below
  ctx_.services.deviceWatch.reset();   // so does this
  ctx_.services.km1->CloseDevice();
  ctx_.services.km1.reset();
  ctx_.services.km2->CloseDevice();
  ctx_.services.km2.reset();
  ctx_.services.keyboard.reset();
  ctx_.services.midiKeyboard->Close();
  ctx_.services.midiKeyboard.reset();
  ctx_.services.midiQueue.reset();  // it sends through the output
  if (ctx_.services.midiOut) ctx_.services.midiOut->Close();
  ctx_.services.midiOut.reset();
  ctx_.services.platform.sound().ReleaseAll();
  ctx_.assets.workB.Release();
  ctx_.assets.workA.Release();
  for (platform::Plane& plane : ctx_.assets.images) plane.Release();
  ctx_.assets.playDrawer = std::make_unique<PlayDrawer>();  // the play screen drew from them
  for (platform::Plane& plane : ctx_.assets.skinImages) plane.Release();
}

}  // namespace koravi

namespace koravi {

int32_t RunGameMain(platform::Platform& platform, AppHooks hooks) {
  platform.app().SetTitle(kWindowTitle);
  GameApp app(platform, std::move(hooks));
  return app.Run();
}

}  // namespace koravi
