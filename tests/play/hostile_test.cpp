// Hostile scripts through whole plays: header values and commands far outside what songs use
// must neither crash nor overflow (the sanitizer build turns any signed overflow into a
// failure) and must leave the outcome in its ranges.
#include <gtest/gtest.h>

#include <string>

#include "play_fixture.h"

namespace koravi::playtest {
namespace {

struct HostileCase {
  const char* name;
  const char* header;
  const char* body;
  int64_t limit;
};

const HostileCase kCases[] = {
    {"huge_bpm", "#bpm 2000000000\n", "\"all\"[@1 v100] o3 l4 c d e f", 3000},
    {"tiny_bpm", "#bpm 1\n", "\"all\"[@1 v100] o3 r1 c4 d4", 3000},
    {"huge_windows", "#greatrank 2000000000\n#goodrank 2000000000\n",
     "\"all\"[@1 v100] o3 r1 c4 c4 c4", 6000},
    {"negative_windows", "#greatrank -2000000000\n#goodrank -5\n", "\"all\"[@1 v100] o3 r1 c4 c4",
     6000},
    {"negative_blank", "#blank -1000\n", "\"all\"[@1 v100] o3 r1 c4", 6000},
    {"huge_blank", "#blank 2147483647\n", "\"all\"[@1 v100] o3 r1 c4", -2147482000},
    {"tempo_jumps", "", "\"all\"[@1 v100] o3 c4 t2000000000 c4 t1 c4 t300 c4", 4000},
    {"huge_gates", "", "\"all\"[@1 v100] o3 $gt(2000000000) c4[!long] $gt(-50) d4[!ilong] e4",
     4000},
    {"extreme_key_defs", "",
     "\"all\"[@2000000000 v2000000000 s2000000000] o3 c4 \"all\"[s-2000000000] d4 "
     "\"w\"[@3 s1] wl wr-",
     4000},
    {"huge_moves", "", "\"all\"[@1 v100] o3 c4 m9999999 c4", 4000},
};

TEST(HostileScripts, PlaysStayInRange) {
  int32_t played = 0;
  for (const HostileCase& c : kCases) {
    for (int32_t mode : {kModeNormal, kModeAutoPlay, kModeView, kModeSparta, kModeLesson}) {
      SCOPED_TRACE(std::string(c.name) + " mode " + std::to_string(mode));
      playrig::RigOptions o = Options(WriteScript(c.name, Script(c.header, c.body)), mode);
      o.limitMs = c.limit;
      o.frameMs = 7;
      for (int64_t t = -500; t < 6000; t += 250) {
        Tap(&o, t, kKeyZ, 60);
        Tap(&o, t + 120, kKeyDown, 60);
      }
      Tap(&o, 100, kKeySpace);  // VIEW MODE: play from the start
      const playrig::RigResult r = playrig::RunPlay(o);
      if (r.compileOutcome != 0) continue;  // the compiler refused it: nothing to play
      ++played;
      EXPECT_TRUE(r.ended == "limit" || r.ended == "song") << r.ended;
      EXPECT_GE(r.state.gauge, 0);
      EXPECT_LE(r.state.gauge, kGaugeMax);
      EXPECT_GE(r.state.score, 0);
      for (int32_t v : r.state.judgmentHistory)
        EXPECT_TRUE(v == 0 || v == 1 || v == 2 || v == 4 || v == 8);
    }
  }
  EXPECT_GE(played, 40);  // most of them are valid scripts, only unusual
}

}  // namespace
}  // namespace koravi::playtest
