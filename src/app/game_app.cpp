// GameApp's start-up and shutdown. The scene loop and its table are in scene_loop.cpp.
#include "app/game_app.h"

#include <iterator>
#include <string>

#include "midi/midi_event_queue.h"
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
  LoadClearRecords(&ctx.clearRecords, kClearFile, ctx.platform.errorLog());
}
void LoadRankingFile(GameContext& ctx) {
  LoadPlayHistory(&ctx.playHistory, kRankingFile, ctx.platform.errorLog());
}
void SaveClearFile(GameContext& ctx) {
  SaveClearRecords(ctx.clearRecords, ctx.today(), kClearFile, ctx.platform.errorLog());
}
void SaveRankingFile(GameContext& ctx) {
  SavePlayHistory(&ctx.playHistory, ctx.today(), kRankingFile, ctx.platform.errorLog());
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
      return ScanBootFolder(ctx.songs, &progress);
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
  return 0;
}

void GameApp::Log(const char* what) {
  if (ctx_.lifecycleLog) ctx_.lifecycleLog->emplace_back(what);
}

void GameApp::CreateObjects() {
  platform::Platform& p = ctx_.platform;
  Log("create display");  // the platform's; the back buffer exists from here on
  Log("create image slots");
  for (platform::Plane& plane : ctx_.images) plane.Release();
  Log("create skin image slots");
  for (platform::Plane& plane : ctx_.skinImages) plane.Release();
  // The play screen draws from the skin image slots and the small font of image slot 2.
  static_assert(kSkinImageSlotCount == kSkinPlaneCount, "the skin loads into the skin slots");
  ctx_.playDrawer = std::make_unique<PlayScreen>(
      PlayScreenParts{p.display(), p.text(), &p.errorLog(), ctx_.settings, ctx_.playRequest,
                      ctx_.skinImages, ctx_.images[kImageFont]});
  Log("create work surface A");
  ctx_.workA.Create(platform::kScreenWidth, platform::kScreenHeight);
  Log("create work surface B");
  ctx_.workB.Create(platform::kScreenWidth, platform::kScreenHeight);
  Log("create sound device");
  Log("create sound slots");
  p.sound().ReleaseAll();
  Log("create MIDI output");
  ctx_.midiOut = std::make_unique<MidiOut>(p.midiOut());
  ctx_.midiQueue = std::make_unique<MidiEventQueue>(*ctx_.midiOut, ctx_.settings, p.sound());
  Log("create MIDI keyboard");
  ctx_.midiKeyboard = std::make_unique<MidiKeyboardInput>(p.midiIn());
  ctx_.midiKeyboard->OpenAll();  // the configured port is selected once the settings are in
  Log("create keyboard");
  ctx_.keyboard = std::make_unique<KeyboardInput>(p.keyboard());
  Log("create KM Controller 1");
  ctx_.km1 = std::make_unique<KmController>(p.joysticks());
  const int32_t first = ctx_.km1->FindKmController(-1);
  Log("create KM Controller 2");
  ctx_.km2 = std::make_unique<KmController>(p.joysticks());
  ctx_.km2->FindKmController(first);
  // On the devices above and the result image slots; it goes again before the devices do.
  ctx_.songRecords = MakeClearRecordLookup(ctx_);
  ctx_.resultScreen = MakeGameResultScreen(ctx_, [this] { return ChosenEntry(); });
  started_ = true;
}

void GameApp::StartUp() {
  CreateObjects();
  ctx_.songs.Clear();
  LoadSettings(&ctx_.settings, "option.dat", &ctx_.platform.errorLog());
  if (hooks_.loadClearRecords) hooks_.loadClearRecords(ctx_);
  if (hooks_.loadPlayHistory) hooks_.loadPlayHistory(ctx_);
  filesRead_ = true;
  // The option pages are filled by the options screen when it is built.
  const Settings& s = ctx_.settings;
  ctx_.displayBits = ColorBits(s);
  ctx_.platform.display().SetMode(s.displaymode == 1, ctx_.displayBits);
  LoadImages();
  SetFormats();
  ctx_.midiKeyboard->SelectPort(s.midiInDevice);
  for (int32_t slot = 0; slot < kImageSlotCount; ++slot) {
    if (kImageFiles[slot].transparentBlack) ctx_.images[slot].SetColorKey(0);
  }
  ResetPlayRequest(&ctx_.playRequest);
  BuildFirstSongList();
}

void GameApp::LoadImages() {
  ResourceFile file;
  for (const ImageFile& image : kImageFiles) {
    platform::Plane& plane = ctx_.images[image.slot];
    // A file that cannot be read leaves an empty plane; start-up goes on regardless, and
    // the error log names the file.
    const ResourceFile::Result read = file.Read(image.path);
    if (read != ResourceFile::kOk) {
      plane.Release();
      ctx_.platform.errorLog().Write(std::string("image ") + image.path + " cannot be read (" +
                                     std::to_string(read) + ")");
    } else if (!plane.LoadBitmap(file.GetMemory(), file.GetSize())) {
      ctx_.platform.errorLog().Write(std::string("image ") + image.path + " is not a bitmap");
    }
    file.Close();
  }
}

void GameApp::SetFormats() {
  // The same format the options screen sets when the player changes it.
  ctx_.platform.sound().SetPrimaryFormat(SoundFormatFor(ctx_.settings));
}

void GameApp::BuildFirstSongList() {
  ctx_.songCount = 0;
  switch (ctx_.settings.defaultFolder) {
    case 1:
      if (hooks_.selectPath) hooks_.selectPath(ctx_, 1);
      break;
    case 2:
      if (hooks_.selectPath) hooks_.selectPath(ctx_, -1);
      break;
    default:
      if (hooks_.scanBootFolder) ctx_.songCount = hooks_.scanBootFolder(ctx_);
      // An empty list is allowed (the music select shows none), but a songs folder that is
      // gone or cannot be read should not look like a quiet start.
      if (ctx_.songCount == 0)
        ctx_.platform.errorLog().Write("no song script found in the working folder");
      break;
  }
}

void GameApp::Shutdown() {
  SaveFiles();
  DestroyObjects();
  ctx_.songs.Clear();
}

void GameApp::SaveAtExit() {
  if (filesRead_) SaveFiles();
}

void GameApp::SaveFiles() {
  // A file that cannot be written costs this run's changes, never the game: say so. The old
  // file stays whole.
  (void)SaveSettings(ctx_.settings, "option.dat", &ctx_.platform.errorLog());
  if (ctx_.settings.scoreSave == 1) {
    if (hooks_.saveClearRecords) hooks_.saveClearRecords(ctx_);
    if (hooks_.savePlayHistory) hooks_.savePlayHistory(ctx_);
  }
}

const SongEntry* GameApp::ChosenEntry() const {
  if (chosenSong_ < 0 || chosenSong_ >= kSongTableSize) return nullptr;
  return ctx_.songs.entries[static_cast<size_t>(chosenSong_)].get();
}

void GameApp::DestroyObjects() {
  if (!started_) return;
  started_ = false;
  ctx_.resultScreen.reset();  // it reads the devices below
  Log("destroy KM Controller 1");
  ctx_.km1->CloseDevice();
  ctx_.km1.reset();
  Log("destroy KM Controller 2");
  ctx_.km2->CloseDevice();
  ctx_.km2.reset();
  Log("destroy keyboard");
  ctx_.keyboard.reset();
  Log("destroy MIDI keyboard");
  ctx_.midiKeyboard->Close();
  ctx_.midiKeyboard.reset();
  Log("destroy MIDI output");
  ctx_.midiQueue.reset();  // it sends through the output
  if (ctx_.midiOut) ctx_.midiOut->Close();
  ctx_.midiOut.reset();
  Log("destroy sound slots");
  ctx_.platform.sound().ReleaseAll();
  Log("destroy sound device");
  Log("destroy work surface B");
  ctx_.workB.Release();
  Log("destroy work surface A");
  ctx_.workA.Release();
  Log("destroy image slots");
  for (platform::Plane& plane : ctx_.images) plane.Release();
  Log("destroy skin image slots");
  ctx_.playDrawer = std::make_unique<PlayDrawer>();  // the play screen drew from them
  for (platform::Plane& plane : ctx_.skinImages) plane.Release();
  Log("destroy display");
}

}  // namespace koravi

namespace koravi {

int32_t RunGameMain(platform::Platform& platform, AppHooks hooks) {
  platform.app().SetTitle(kWindowTitle);
  GameApp app(platform, std::move(hooks));
  return app.Run();
}

}  // namespace koravi
