// Whole songs written the way an author writes them, compiled the way the song menu does
// (CompileScriptFile, MIDI Delay 2) and checked against the complete report text. The
// expected reports were worked out by hand from the script rules: ticks from the lengths,
// ms = ticks * 1250 / bpm from the last tempo change, the comb sort's order for equal ticks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/mixer.h"
#include "platform/wave.h"
#include "script_test_support.h"

namespace koravi {
namespace {

using test::ErrorLine;
using test::Sjis;

struct SongCompile {
  SongHeader header{};
  ScriptErrors errors;
  CompiledSong song;
  CompileOutcome outcome = kCompileOk;
  std::string Report() const { return FormatCompileReport(song, header, errors); }
};

std::unique_ptr<SongCompile> CompileSongFile(const std::string& path,
                                             platform::SoundDevice* sound) {
  auto c = std::make_unique<SongCompile>();
  CompileContext ctx{c->header, c->errors, 2, sound};
  c->outcome = CompileScriptFile(path, 2, &c->song, ctx);
  return c;
}

std::string Summary(const char* octaves, const char* items, int chips, int musicTime) {
  char text[200];
  std::snprintf(text, sizeof(text),
                "[Musicdata Infomation]\nOctorb: %s\nUseitem: %s\ntotalchip: %d\nmusictime: "
                "%d\n\n[Script Infomation]\n",
                octaves, items, chips, musicTime);
  return text;
}

// A round's first voice: a key set for every key, a program change, lyrics, a tempo change
// before long chips held by their attachments, and two-note chords across octaves.
TEST(AuthoredSongs, FrereJacques) {
  test::TempFolder dir;
  const std::string path = dir.Write("frere.pms",
                                     "; Frere Jacques (traditional), first voice of the round\n"
                                     "#title Frere Jacques\n#artist Traditional\n#genre "
                                     "Folk\n#playlevel 2\n#bpm 96\n#songfile GM\n#start\n"
                                     "; piano on channel 1 for every key\n"
                                     "\"all\"[@1 v100]\n"
                                     "@1 $program(1)\n"
                                     "$word(Frere Jacques)\n"
                                     "l4 o4 c d e c c d e c\n"
                                     "$word(dormez-vous?)\n"
                                     "e f g2 e f g2\n"
                                     "t80 !l g8[al4] a8 g8 f8 !n e c (c<g>)2 (c<g>)2\n"
                                     "#\n");
  auto c = CompileSongFile(path, nullptr);
  EXPECT_EQ(c->outcome, kCompileOk);
  // The program change at 0 ms is moved to the delay; tick 768 is 10000 ms at 96 bpm and the
  // tempo of 80 takes over from there (24 ticks = 375 ms); the chords' notes keep l4.
  EXPECT_EQ(c->Report(), "[Error Infomation]\n" + Summary("3 - 4", "", 24, 14500 + 2 * 3000) +
                             "001:000 t:     0 | KEYDEF:  [all] vel:100 channel:1\n"
                             "001:000 t:     2 | ShortMessage: c0\n"
                             "001:000 t:     0 | \n"
                             "001:000 t:     0 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "001:048 t:   625 | CHIP: normal 4d  ,len: 4(*48)\n"
                             "001:096 t:  1250 | CHIP: normal 4e  ,len: 4(*48)\n"
                             "001:144 t:  1875 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "002:000 t:  2500 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "002:048 t:  3125 | CHIP: normal 4d  ,len: 4(*48)\n"
                             "002:096 t:  3750 | CHIP: normal 4e  ,len: 4(*48)\n"
                             "002:144 t:  4375 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "003:000 t:  5000 | \n"
                             "003:000 t:  5000 | CHIP: normal 4e  ,len: 4(*48)\n"
                             "003:048 t:  5625 | CHIP: normal 4f  ,len: 4(*48)\n"
                             "003:096 t:  6250 | CHIP: normal 4g  ,len: 2(*96)\n"
                             "004:000 t:  7500 | CHIP: normal 4e  ,len: 4(*48)\n"
                             "004:048 t:  8125 | CHIP: normal 4f  ,len: 4(*48)\n"
                             "004:096 t:  8750 | CHIP: normal 4g  ,len: 2(*96)\n"
                             "005:000 t: 10000 | BPM:     80\n"
                             "005:000 t: 10000 | CHIP:   long 4g  ,len: 8(*48)\n"
                             "005:024 t: 10375 | CHIP:   long 4a  ,len: 8(*24)\n"
                             "005:048 t: 10750 | \n"
                             "005:048 t: 10750 | \n"
                             "005:048 t: 10750 | CHIP:   long 4g  ,len: 8(*24)\n"
                             "005:072 t: 11125 | \n"
                             "005:072 t: 11125 | CHIP:   long 4f  ,len: 8(*24)\n"
                             "005:096 t: 11500 | \n"
                             "005:096 t: 11500 | CHIP: normal 4e  ,len: 4(*48)\n"
                             "005:144 t: 12250 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "006:000 t: 13000 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "006:000 t: 13000 | CHIP: normal 3g  ,len: 4(*48)\n"
                             "006:096 t: 14500 | CHIP: normal 4c  ,len: 4(*48)\n"
                             "006:096 t: 14500 | CHIP: normal 3g  ,len: 4(*48)\n");
  EXPECT_STREQ(c->header.title, "Frere Jacques");
  EXPECT_EQ(c->header.resetKind, kHeaderResetGm);
  EXPECT_EQ(c->header.bpm, 96);
  EXPECT_EQ(c->song.endTick, 1056 + 384);
  EXPECT_EQ(c->header.eventCount, 33);
}

// A reset message and a program change in the m0 region, a key range with a held press sound
// and a release note, a wheel that claps, a bass voice of auto notes placed by moving back
// to measure 1, a bar after an incomplete measure, wheels, a secret chip, a long chip by
// attachment, a relative note, waves and a Shift-JIS lyric. bell.wav is missing.
TEST(AuthoredSongs, TwinkleWithSeedsWavesAndABassVoice) {
  test::TempFolder dir;
  const std::vector<uint8_t> wav = platform::EncodeWav({0, 800, -800, 0}, 22050, 1);
  dir.Write("clap.wav", std::string(wav.begin(), wav.end()));
  const std::string path = dir.Write(
      "twinkle.pms",
      Sjis("; Twinkle demo: a GS reset before the start, a piano key set with a held sound,\n"
           "; a wheel that claps, a bass voice on its own channel, bells and a lyric.\n"
           "#title Twinkle Demo\n#artist Traditional\n#bpm 120\n#blank 1000\n#greatrank 8\n"
           "#wave\n0:clap.wav\n1:bell.wav\n#end of the wave table\n"
           "#start\n"
           "m0 $midi(41 10 42 12 40 00 7f 00 41 f7) @1 $program(12)\n"
           "m1 \"3c-4b\"[@1 v90]{c?/e8} \"w\"{$wave(0)}\n"
           "$gt(80) l4 o3 c c g g a a g2\n"
           "f f e e d d c2.. |\n"
           "m1 !a @2 v70 o2 c1 f2 c2 o3 !n\n"
           "m3 $wave(1) wr+ wl- !s c4 !n r4 c[!l al2] r4 &(7)\n"
           "$word(おしまい)\n"
           "#\n"));
  platform::Mixer mixer;
  auto c = CompileSongFile(path, &mixer);
  EXPECT_EQ(c->outcome, kCompileOk);  // a wave that does not load does not fail the compile
  EXPECT_TRUE(mixer.IsLoaded(0));
  EXPECT_FALSE(mixer.IsLoaded(1));
  // Gates are 80 %: 38 of 48, 76 of 96, 134 of c2.. (168 ticks), 153 of the whole-note bass.
  // The bar after c2.. (tick 840) moves to 960; the secret chip is chained but not counted;
  // the m0 messages keep their marker time and do not push the bass notes.
  EXPECT_EQ(c->Report(), "[Error Infomation]\n" +
                             ErrorLine(11, "1番のwavの読みこみに失敗しました。\n") +
                             Summary("3 - 3", "WAVE LeftWheel RightWheel ", 18, 7500 + 2 * 2000) +
                             "001:-01 t:-99999 | LongMessage: 4110421240007f0041f7\n"
                             "001:-01 t:-99999 | ShortMessage: bc0\n"
                             "001:000 t:     0 | KEYDEF:  [3c -4b ] shift:0 vel:90 channel:1\n"
                             "001:000 t:     0 | KEYDEF:  [] shift:0\n"
                             "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*38)\n"
                             "001:000 t:     0 | AUTO: 2 c,(*153)\n"
                             "001:048 t:   500 | CHIP: normal 3c  ,len: 4(*38)\n"
                             "001:096 t:  1000 | CHIP: normal 3g  ,len: 4(*38)\n"
                             "001:144 t:  1500 | CHIP: normal 3g  ,len: 4(*38)\n"
                             "002:000 t:  2000 | AUTO: 2 f,(*76)\n"
                             "002:000 t:  2000 | CHIP: normal 3a  ,len: 4(*38)\n"
                             "002:048 t:  2500 | CHIP: normal 3a  ,len: 4(*38)\n"
                             "002:096 t:  3000 | AUTO: 2 c,(*76)\n"
                             "002:096 t:  3000 | CHIP: normal 3g  ,len: 2(*76)\n"
                             "003:000 t:  4000 | Wave: 1\n"
                             "003:000 t:  4000 | CHIP: normal 3f  ,len: 4(*38)\n"
                             "003:000 t:  4000 | CHIP: normal wr+ ,len: 4(*38)\n"
                             "003:048 t:  4500 | CHIP: normal wl- ,len: 4(*38)\n"
                             "003:048 t:  4500 | CHIP: normal 3f  ,len: 4(*38)\n"
                             "003:096 t:  5000 | CHIP: normal 3e  ,len: 4(*38)\n"
                             "003:096 t:  5000 | CHIP: secret 3c  ,len: 4(*38)\n"
                             "003:144 t:  5500 | CHIP: normal 3e  ,len: 4(*38)\n"
                             "004:000 t:  6000 | CHIP:   long 3c  ,len: 4(*96)\n"
                             "004:000 t:  6000 | CHIP: normal 3d  ,len: 4(*38)\n"
                             "004:048 t:  6500 | CHIP: normal 3d  ,len: 4(*38)\n"
                             "004:096 t:  7000 | CHIP: normal 3c  ,len: 1(*134)\n"
                             "004:096 t:  7000 | \n"
                             "004:096 t:  7000 | CHIP: normal 3g  ,len: 4(*38)\n"
                             "004:144 t:  7500 | \n");
  EXPECT_EQ(c->header.blank, 1000);
  EXPECT_EQ(c->header.greatWindow, 8);
  EXPECT_EQ(c->header.goodWindow, 16);
  EXPECT_EQ(c->header.greatGain, 60000 / 18 + 300);

  std::vector<const KeyDefEvent*> defs;
  std::vector<const WordEvent*> words;
  int32_t chained = 0;
  for (const EventNode* n = c->song.firstNode; n != nullptr; n = n->next) {
    if (n->event->type == kEventKeyDef)
      defs.push_back(static_cast<const KeyDefEvent*>(n->event.get()));
    if (n->event->type == kEventWord)
      words.push_back(static_cast<const WordEvent*>(n->event.get()));
  }
  for (const EventNode* n = c->song.firstChipNode; n != nullptr; n = n->nextChip) ++chained;
  EXPECT_EQ(chained, 19);
  ASSERT_EQ(words.size(), 1u);
  EXPECT_EQ(words[0]->text, Sjis("おしまい"));
  ASSERT_EQ(defs.size(), 2u);
  // The held c sounds from the press until the release, where e8 follows (the seed was read
  // before $gt(80), so its gate is the whole eighth).
  const KeyDefEvent& keys = *defs[0];
  ASSERT_NE(keys.pressList, nullptr);
  ASSERT_EQ(keys.pressList->Count(), 1);
  EXPECT_EQ((*keys.pressList)[0].slotOrOffset, 42);
  EXPECT_EQ((*keys.pressList)[0].velocity, 0);
  ASSERT_EQ(keys.releaseList->Count(), 3);
  EXPECT_EQ((*keys.releaseList)[0].velocity, kSeedNoteOff);
  EXPECT_EQ((*keys.releaseList)[0].timeOffset, 0);
  EXPECT_EQ((*keys.releaseList)[1].slotOrOffset, 46);
  EXPECT_EQ((*keys.releaseList)[2].timeOffset, 24);
  EXPECT_EQ((*keys.releaseList)[2].velocity, kSeedNoteOff);
  const KeyDefEvent& wheel = *defs[1];
  EXPECT_EQ(wheel.firstSlot, kKeyDefWheelForm);
  EXPECT_EQ(wheel.lastSlotOrMask, 15);
  ASSERT_NE(wheel.pressList, nullptr);
  ASSERT_EQ(wheel.pressList->Count(), 1);
  EXPECT_EQ((*wheel.pressList)[0].action, 0);  // wave 0
  EXPECT_TRUE(wheel.releaseList->Empty());
}

// Typical slips: a key range broken by a line end, a "$wave" whose ")" comes late (what lies
// before it is skipped), a chord left open at the line end, a misspelt command, an octave
// out of range, a velocity out of range and no final "#".
TEST(AuthoredSongs, MistakesAreReportedWithTheirLines) {
  test::TempFolder dir;
  const std::string path = dir.Write("mistakes.pms",
                                     "#title Mistakes\n#bpm 100\n#start\n"
                                     "\"3c-4b\n"
                                     "c d e\n"
                                     "$wave(3 c) d\n"
                                     "(c e g\n"
                                     "f\n"
                                     "$programm(3)\n"
                                     "o7 c o3\n"
                                     "v200 c\n"
                                     "l4 c d e f\n");
  auto c = CompileSongFile(path, nullptr);
  EXPECT_EQ(c->outcome, kCompileFailed);
  // The key range's guard is written by the next note; the chord's message comes when the
  // body takes the line end that g read ahead (line 8); the note refused in octave 7 is kept
  // on slot 0, which shows as octave 0.
  EXPECT_EQ(c->Report(), "[Error Infomation]\n" +
                             ErrorLine(4, "キー設定読み取り時に改行が発生しました。\n") +
                             ErrorLine(8, "和音読み取り時に改行が発生しました。\n") +
                             ErrorLine(9, "拡張命令'$'に無効な命令(programm)があります。\n") +
                             ErrorLine(10, "オクターブが異常な値になりました。\n") +
                             ErrorLine(10, "音符がチップの範囲を越えました。\n") +
                             ErrorLine(11, "ベロシティが異常な値になりました。\n") +
                             ErrorLine(13, "'\xff' 処理できない記号があります。\n") +
                             Summary("0 - 3", "WAVE ", 14, 6000 + 2 * 2400) +
                             "001:000 t:     0 | CHIP: normal 3c  ,len: 4(*48)\n"
                             "001:048 t:   600 | CHIP: normal 3d  ,len: 4(*48)\n"
                             "001:096 t:  1200 | CHIP: normal 3e  ,len: 4(*48)\n"
                             "001:144 t:  1800 | Wave: 3\n"
                             "001:144 t:  1800 | CHIP: normal 3d  ,len: 4(*48)\n"
                             "002:000 t:  2400 | CHIP: normal 3c  ,len: 4(*48)\n"
                             "002:000 t:  2400 | CHIP: normal 3e  ,len: 4(*48)\n"
                             "002:000 t:  2400 | CHIP: normal 3g  ,len: 4(*48)\n"
                             "002:000 t:  2400 | CHIP: normal 3f  ,len: 4(*48)\n"
                             "002:048 t:  3000 | CHIP: normal 0c  ,len: 4(*48)\n"
                             "002:096 t:  3600 | CHIP: normal 3c  ,len: 4(*48)\n"
                             "002:144 t:  4200 | CHIP: normal 3c  ,len: 4(*48)\n"
                             "003:000 t:  4800 | CHIP: normal 3d  ,len: 4(*48)\n"
                             "003:048 t:  5400 | CHIP: normal 3e  ,len: 4(*48)\n"
                             "003:096 t:  6000 | CHIP: normal 3f  ,len: 4(*48)\n");
  EXPECT_TRUE(c->header.hasErrors);
}

}  // namespace
}  // namespace koravi
