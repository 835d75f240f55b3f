// Costs of the kit's per-frame work: full-screen blits, blended flashes, mixing a busy
// moment, decoding a screen-sized bitmap, and drawing a line of text with the IPA fonts.
#include <benchmark/benchmark.h>

#include "platform/image_io.h"
#include "platform/mixer.h"
#include "platform/sdl/sdl_platform.h"
#include "platform/wave.h"

namespace koravi::platform {
namespace {

Plane Noise(int32_t w, int32_t h) {
  Plane p;
  p.Create(w, h);
  uint32_t seed = 12345;
  for (int32_t i = 0; i < w * h; ++i) {
    seed = seed * 1103515245 + 12345;
    p.Pixels()[i] = (seed >> 8) & ((seed & 0x100) ? 0xFFFFFF : 0);  // about half black
  }
  return p;
}

void BM_BltOpaqueScreen(benchmark::State& state) {
  Plane src = Noise(640, 480), dst;
  dst.Create(640, 480);
  for (auto _ : state) {
    dst.Blt(0, 0, src, nullptr, false);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BltOpaqueScreen);

void BM_BltKeyedScreen(benchmark::State& state) {
  Plane src = Noise(640, 480), dst;
  src.SetColorKey(0);
  dst.Create(640, 480);
  for (auto _ : state) {
    dst.Blt(0, 0, src);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BltKeyedScreen);

void BM_BlendBlt64(benchmark::State& state) {
  Plane src = Noise(64, 64), dst = Noise(640, 480);
  src.SetColorKey(0);
  const int32_t sw[3] = {175, 175, 175}, dw[3] = {79, 79, 79};
  for (auto _ : state) {
    dst.BlendBlt(100, 100, src, nullptr, sw, dw);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlendBlt64);

void BM_MixVoices(benchmark::State& state) {
  Mixer mixer;
  std::vector<int16_t> samples(22050 * 2 * 10, 1000);  // ten seconds: never runs out here
  std::vector<uint8_t> wav = EncodeWav(samples, 22050, 2);
  int voices = static_cast<int>(state.range(0));
  for (int i = 0; i < voices; ++i) {
    mixer.Load(i, wav.data(), wav.size());
    mixer.Play(i);
  }
  std::vector<int16_t> out(1024 * 2);
  for (auto _ : state) {
    mixer.Mix(out.data(), 1024, 44100);
    benchmark::DoNotOptimize(out.data());
    state.PauseTiming();
    for (int i = 0; i < voices; ++i) mixer.Play(i);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(16)->Arg(64);

void BM_DecodeScreenBitmap(benchmark::State& state) {
  std::vector<uint8_t> file = EncodeBitmap(Noise(640, 480));
  Plane p;
  for (auto _ : state) benchmark::DoNotOptimize(DecodeBitmap(file.data(), file.size(), &p));
}
BENCHMARK(BM_DecodeScreenBitmap);

void BM_DrawTextLine(benchmark::State& state) {
  ErrorLog log("bench_ErrorLog.txt");
  SdlTextRenderer text(log);
  Plane p;
  p.Create(640, 480);
  TextStyle style;
  style.height = 16;
  style.weight = 700;
  style.shadow = state.range(0) != 0;
  for (auto _ : state) {
    text.Draw(p, 0, 100, "  1 \x8B\xC8\x96\xBC The Entertainer          Level 5", style);  // 曲名
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_DrawTextLine)->Arg(0)->Arg(1);

}  // namespace
}  // namespace koravi::platform
