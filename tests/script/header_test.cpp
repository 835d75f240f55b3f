// Header fields: the song-list reader, the compile's header keys, the wave table.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/error_log.h"
#include "platform/files.h"
#include "platform/mixer.h"
#include "platform/wave.h"
#include "script_test_support.h"

namespace koravi {
namespace {

using test::CompileText;
using test::ErrorLine;

// Feeds small scripts to the two readers of header fields: the song-list reader, which fills a
// short info record, and the full compile, which also loads the wave table through a sound device.
// The two treat the same text differently, for instance a # inside a value, so they are checked
// apart. The fakes stand in for the device and record what reaches which slot. Error texts are
// compared together with their line numbers, and hasErrors separates messages that fail a compile
// from those that do not.
TEST(SongListInfo, KeysDefaultsAndRawValues) {
  SongListInfo info;
  ReadSongListInfoText(
      "junk\n#TITLE  My Song\n#genre Pop;no comment\n#Artist A\n#comment c #x\n#playlevel "
      "12x\n#start\n#title later",
      &info);
  // Key names match in any case, and one space after the key is dropped, so the second one stays
  // in the title. A ; or # inside a value is kept as text.
  EXPECT_EQ(info.title, " My Song");
  EXPECT_EQ(info.genre, "Pop;no comment");
  EXPECT_EQ(info.artist, "A");
  EXPECT_EQ(info.comment, "c #x");
  // The number ends at the first character that is not a digit, so 12x reads as 12.
  EXPECT_EQ(info.playlevel, 12);
  // The same record is reused on purpose: a read must first put back the defaults, or the title
  // and level of the previous song would show through.
  ReadSongListInfoText("#start\n#title ignored", &info);
  EXPECT_EQ(info.title, "no title");
  EXPECT_EQ(info.playlevel, 1);
  EXPECT_EQ(info.genre, "");
  ReadSongListInfoText("; #title hidden\n#title " + std::string(300, 'q'), &info);
  // Text values are cut to 127 characters.
  EXPECT_EQ(info.title, std::string(127, 'q'));
  // A file that cannot be opened leaves the defaults, just like a script without any keys.
  ReadSongListInfo("/nonexistent-koravi/none.pms", &info);
  EXPECT_EQ(info.title, "no title");
}

TEST(SongHeaderKeys, ValuesOfACompile) {
  auto c = CompileText(
      "#songfile XG\n#bpm 150abc\n#greatrank 8\n#goodrank  -3\n#gap 7\n#blank 500\n#title "
      "x\n#start\n#");
  EXPECT_STREQ(c->header.songFile, "XG");
  // The value serves two ends: it is kept as the song file's name, and an exact match also selects
  // a reset kind.
  EXPECT_EQ(c->header.resetKind, kHeaderResetXg);
  EXPECT_EQ(c->header.bpm, 150);
  EXPECT_EQ(c->header.greatWindow, 8);
  EXPECT_EQ(c->header.goodWindow, -3);
  EXPECT_EQ(c->header.gap, 7);
  EXPECT_EQ(c->header.blank, 500);
  EXPECT_EQ(c->errors.text, "");
  struct Reset {
    const char* value;
    int32_t kind;
  };
  // The match is exact in case and length, so xg and XG with a trailing space select no reset. The
  // text is still stored unchanged, including that space.
  for (const Reset& r : {Reset{"GM", kHeaderResetGm}, Reset{"GM2", kHeaderResetGm2},
                         Reset{"GS", kHeaderResetGs}, Reset{"xg", kHeaderResetNone},
                         Reset{"XG ", kHeaderResetNone}, Reset{"song.mid", kHeaderResetNone}}) {
    auto h = CompileText(std::string("#songfile ") + r.value + "\n#start\n#");
    EXPECT_EQ(h->header.resetKind, r.kind) << r.value;
    EXPECT_STREQ(h->header.songFile, r.value);
  }
  auto cut = CompileText("#songfile " + std::string(200, 's') + "\n#start\n#");
  EXPECT_EQ(std::string(cut->header.songFile), std::string(127, 's'));
}

// A starting tempo of 0 or below (also "#bpm" with nothing after it) is refused so that the
// timing pass never divides by it.
TEST(SongHeaderKeys, TempoOfZeroOrBelowIsAnError) {
  for (const char* header : {"#bpm\n", "#bpm 0\n", "#bpm -60\n"}) {
    auto c = CompileText(std::string(header) + "#start\nc #");
    EXPECT_EQ(c->errors.text, ErrorLine(2, "テンポが異常な値になりました。\n")) << header;
    EXPECT_TRUE(c->header.hasErrors);
    EXPECT_EQ(c->header.bpm, 120);
    EXPECT_EQ(c->song.musicTimeMs, 4000);  // at the default 120 bpm
  }
}

TEST(SongHeaderKeys, HeaderLayoutQuirks) {
  // A "#" inside a value the compile does not read starts a new entry.
  auto c = CompileText("#comment see #start c d\n#");
  // The #start in the middle of the comment opens the body, so c and d become chips.
  EXPECT_EQ(c->Chips().size(), 2u);
  // A ";" between entries hides a "#" up to the line end.
  auto hidden = CompileText("#bpm 100 ; #start\n; #start c\n#start\nc\n#");
  EXPECT_EQ(hidden->header.bpm, 100);
  EXPECT_EQ(hidden->Chips().size(), 1u);
  // "#start" right after a wave table is eaten by the table's end.
  auto lost = CompileText("#wave\n#start\nc\n#");
  // The table ends at the first line that starts with #, and that whole line is consumed. Here it
  // is the #start line, so no body is found; with a separate closing line the same body gives one
  // chip.
  EXPECT_EQ(lost->Chips().size(), 0u);
  auto kept = CompileText("#wave\n#end of table\n#start\nc\n#");
  EXPECT_EQ(kept->Chips().size(), 1u);
  // Without "#start" the body starts at the end: no events, and the end character's message.
  auto none = CompileText("#bpm 90\nc d e");
  EXPECT_EQ(none->song.eventCount, 0);
  EXPECT_EQ(none->errors.text, ErrorLine(2, "'\xff' 処理できない記号があります。\n"));
  EXPECT_TRUE(none->header.hasErrors);
}

// Records what the compile loads into which slot.
class FakeSound final : public platform::SoundDevice {
 public:
  bool SetPrimaryFormat(const platform::SoundFormat&) override { return true; }
  platform::SoundFormat PrimaryFormat() const override { return {}; }
  bool Load(int32_t slot, const uint8_t* data, size_t size) override {
    // The size is tested first so that the comparison never reads past the data; anything shorter
    // than four bytes is accepted.
    if (size >= 4 && std::memcmp(data, "RIFF", 4) != 0) return false;  // not a wave: refused
    loaded[slot] = std::string(reinterpret_cast<const char*>(data), size);
    return true;
  }
  // count is used because indexing a map would insert the missing slot, which a const method
  // cannot do.
  bool IsLoaded(int32_t slot) const override { return loaded.count(slot) != 0; }
  void Play(int32_t) override {}
  void StopAll() override {}
  void ReleaseAll() override {
    loaded.clear();
    ++releases;
  }
  void AttachSource(platform::AudioSource*) override {}
  void SetVolumes(int32_t, int32_t) override {}
  std::map<int32_t, std::string> loaded;
  int releases = 0;
};

TEST(WaveTable, EntriesCommentsAndBadNumbers) {
  test::TempFolder dir;
  dir.Write("a.wav", "RIFFa");
  dir.Write("b.wav", "RIFFb");
  dir.Write("c.wav", "RIFFc");
  dir.Write("sub/d.wav", "RIFFd");
  FakeSound sound;
  test::CompileOptions options;
  options.folder = dir.Folder();
  options.sound = &sound;
  // The entry behind ; and the blank line are skipped, and the backslash in the last entry is
  // taken as a folder separator.
  auto c = CompileText(
      "#wave\n1:a.wav\n; 3:a.wav\n\n2:b.wav\n300:c.wav\n7:sub\\d.wav\n#end\n#start\n$wave(1)#",
      options);
  // The entry numbered 300 is reported, yet its file is still loaded, into slot 0.
  EXPECT_EQ(sound.loaded, (std::map<int32_t, std::string>{
                              {0, "RIFFc"}, {1, "RIFFa"}, {2, "RIFFb"}, {7, "RIFFd"}}));
  // A bad number is reported on its own line, here the sixth, and it sets hasErrors.
  EXPECT_EQ(c->errors.text, ErrorLine(6, "数値が正常に読み取れません。\n"));
  EXPECT_TRUE(c->header.hasErrors);
  EXPECT_TRUE(c->header.waveUsed);
}

TEST(WaveTable, LoadFailuresAreNotFatal) {
  test::TempFolder dir;
  dir.Write("bad.wav", "not a wave");
  FakeSound sound;
  test::CompileOptions options;
  options.folder = dir.Folder();
  options.sound = &sound;
  auto c = CompileText("#wave\n4:missing.wav\n5:bad.wav\n#\n#start\nc #", options);
  EXPECT_EQ(c->errors.text, ErrorLine(3, "4番のwavの読みこみに失敗しました。\n") +
                                ErrorLine(4, "5番のwavの読みこみに失敗しました。\n"));
  EXPECT_FALSE(c->header.hasErrors);
  EXPECT_TRUE(sound.loaded.empty());
}

TEST(WaveTable, LoadsRealWavesIntoTheMixer) {
  test::TempFolder dir;
  // Four samples are encoded to a real wave in memory, so the compile and the mixer are tested
  // together, without a fake between them.
  const std::vector<uint8_t> wav = platform::EncodeWav({0, 1000, -1000, 0}, 22050, 1);
  dir.Write("tone.wav", std::string(wav.begin(), wav.end()));
  platform::Mixer mixer;
  test::CompileOptions options;
  options.folder = dir.Folder();
  options.sound = &mixer;
  auto c = CompileText("#wave\n9:tone.wav\n#\n#start\n#", options);
  EXPECT_EQ(c->errors.text, "");
  EXPECT_TRUE(mixer.IsLoaded(9));
}

// Counts the bytes of every wave it is given, without keeping them.
class SizeOnlySound final : public platform::SoundDevice {
 public:
  bool SetPrimaryFormat(const platform::SoundFormat&) override { return true; }
  platform::SoundFormat PrimaryFormat() const override { return {}; }
  bool Load(int32_t slot, const uint8_t*, size_t size) override {
    loaded[slot] = size;
    return true;
  }
  bool IsLoaded(int32_t slot) const override { return loaded.count(slot) != 0; }
  void Play(int32_t) override {}
  void StopAll() override {}
  void ReleaseAll() override { loaded.clear(); }
  void AttachSource(platform::AudioSource*) override {}
  void SetVolumes(int32_t, int32_t) override {}
  std::map<int32_t, size_t> loaded;
};

// One wave larger than a wave may be (sparse here, as a hostile pack would make it) is
// refused before it is read, however many slots name it; waves that each fit are refused
// once the song's waves together would pass their cap. One log line per refusal, the
// compile's usual non-fatal message, and the compile goes on.
TEST(WaveTable, WavesPastTheirSizeLimitsAreRefusedWithOneLogLineEach) {
  test::TempFolder dir;
  const uint64_t waveCap = platform::MaxFileBytes(platform::FileKind::kWave);
  const uint64_t bigSize = uint64_t{60} << 20;
  // These three checks guard the numbers the test is built on. A 60 MiB wave fits its own limit,
  // four make 240 MiB and fit the song's 256, and a fifth would make 300. If a limit changes, they
  // fail before the expectations turn misleading.
  ASSERT_LE(bigSize, waveCap);
  ASSERT_GT(5 * bigSize, platform::kMaxSongWaveBytes);
  ASSERT_LE(4 * bigSize, platform::kMaxSongWaveBytes);
  // This is one byte over the limit for a single wave. Resizing sets the length without writing
  // the content.
  std::filesystem::resize_file(dir.Write("huge.wav", "RIFF"), waveCap + 1);
  std::filesystem::resize_file(dir.Write("big.wav", "RIFF"), bigSize);
  SizeOnlySound sound;
  const std::string logPath = dir.Folder() + "ErrorLog.txt";
  platform::ErrorLog log(logPath);
  test::CompileOptions options;
  options.folder = dir.Folder();
  options.sound = &sound;
  options.log = &log;
  auto c = CompileText(
      "#wave\n0:huge.wav\n1:huge.wav\n2:big.wav\n3:big.wav\n4:big.wav\n5:big.wav\n6:big.wav\n#\n"
      "#start\n#",
      options);
  // Slots 2 to 5 all load, so the two refused huge waves did not count towards the total.
  EXPECT_EQ(sound.loaded,
            (std::map<int32_t, size_t>{{2, bigSize}, {3, bigSize}, {4, bigSize}, {5, bigSize}}));
  EXPECT_EQ(c->errors.text, ErrorLine(3, "0番のwavの読みこみに失敗しました。\n") +
                                ErrorLine(4, "1番のwavの読みこみに失敗しました。\n") +
                                ErrorLine(9, "6番のwavの読みこみに失敗しました。\n"));
  EXPECT_FALSE(c->header.hasErrors);
  // The log object is still alive here, so its lines have to reach the file as they are written,
  // not when it closes.
  std::ifstream in(logPath);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line.substr(line.find(" : ") + 3));
  const std::string folder = dir.Folder();
  EXPECT_EQ(lines,
            (std::vector<std::string>{
                "wave 0 " + folder + "huge.wav is not loaded: it is larger than 64 MiB",
                "wave 1 " + folder + "huge.wav is not loaded: it is larger than 64 MiB",
                "wave 6 " + folder + "big.wav is not loaded: the song's waves would pass 256 MiB",
            }));
}

TEST(SongHeaderKeys, SkinAndDocumentLookups) {
  test::TempFolder dir;
  dir.Write("myskin.txt", "x");
  dir.Write("Readme.TXT", "doc");
  auto c = CompileText("#skinfile myskin.txt\n#document readme.txt\n#start\n#", {dir.Folder()});
  // The folder is the first member of the options, so the braces above are enough to set it.
  EXPECT_EQ(c->header.skinLocation, kSkinInSongFolder);
  EXPECT_STREQ(c->header.skinFile, "myskin.txt");
  EXPECT_EQ(c->header.documentPresent, 1);
  // The document is found although the file on disk is spelled Readme.TXT, and the stored path
  // keeps the script's spelling.
  EXPECT_EQ(std::string(c->header.documentPath), dir.Folder() + "readme.txt");
  auto missing =
      CompileText("#skinfile nothere.txt\n#document nothere.txt\n#start\n#", {dir.Folder()});
  EXPECT_EQ(missing->header.skinLocation, kSkinNotFound);
  // A skin that is not found also has its name cleared, so the field never holds a name that
  // cannot be loaded.
  EXPECT_STREQ(missing->header.skinFile, "");
  EXPECT_EQ(missing->header.documentPresent, 0);
}

}  // namespace
}  // namespace koravi
