// Costs of the kit's per-frame work: full-screen blits, blended flashes, mixing a busy
// moment, decoding a screen-sized bitmap, and drawing a line of text with the IPA fonts.
// The full-frame blits are held against a memcpy of the same bytes and against SDL's own
// colour-keyed blit of the same pixels, each on every row loop (AVX2, SSE2, plain).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/support/frame_copy.h"
#include "bench/support/ratio.h"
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

// The row loop a benchmark runs on, restored afterwards.
class PathScope {
 public:
  PathScope(benchmark::State& state, BlitPath path) : before_(CurrentBlitPath()) {
    SetBlitPath(path);
    if (CurrentBlitPath() != path) state.SkipWithError("this CPU lacks these row loops");
  }
  ~PathScope() { SetBlitPath(before_); }

 private:
  BlitPath before_;
};

// Registers a blit benchmark once per row loop: NAME/avx2, NAME/sse2, NAME/plain.
#define BLIT_BENCHMARK(fn)                      \
  BENCHMARK_CAPTURE(fn, avx2, BlitPath::kAvx2); \
  BENCHMARK_CAPTURE(fn, sse2, BlitPath::kSse2); \
  BENCHMARK_CAPTURE(fn, plain, BlitPath::kPlain)

// The back buffer cleared, as every play frame begins.
void BM_ClearScreen(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane dst;
  dst.Create(640, 480);
  uint32_t colour = 0;
  for (auto _ : state) {
    dst.Clear(colour++ & 1);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
}
BLIT_BENCHMARK(BM_ClearScreen);

void BM_BltOpaqueScreen(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane src = Noise(640, 480), dst;
  dst.Create(640, 480);
  for (auto _ : state) {
    dst.Blt(0, 0, src, nullptr, false);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
}
BLIT_BENCHMARK(BM_BltOpaqueScreen);

void BM_BltKeyedScreen(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane src = Noise(640, 480), dst;
  src.SetColorKey(0);
  dst.Create(640, 480);
  for (auto _ : state) {
    dst.Blt(0, 0, src);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
}
BLIT_BENCHMARK(BM_BltKeyedScreen);

// The same frame in twelve bands of 40 rows of 638 pixels at an odd offset, as lanes and
// plates are drawn: row by row, where the full frame is one run.
void BM_BltKeyedBands(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane src = Noise(640, 480), dst;
  src.SetColorKey(0);
  dst.Create(640, 480);
  for (auto _ : state) {
    for (int32_t band = 0; band < 12; ++band) {
      const Rect r{1, band * 40, 639, band * 40 + 40};
      dst.Blt(1, band * 40, src, &r);
    }
    benchmark::ClobberMemory();
  }
}
BLIT_BENCHMARK(BM_BltKeyedBands);

// A frame's worth of keyed sprites of one size (chips 10 x 8, words 64 x 16, octave bases
// 80 x 240), each cut from the same place of a screen-sized sheet: the cost of many short
// rows and calls against the full frame's one run.
void BM_BltKeyedSprites(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  const int32_t w = static_cast<int32_t>(state.range(0)), h = static_cast<int32_t>(state.range(1));
  Plane src = Noise(640, 480), dst;
  src.SetColorKey(0);
  dst.Create(640, 480);
  for (auto _ : state) {
    for (int32_t y = 0; y < 480; y += h)
      for (int32_t x = 0; x < 640; x += w) {
        const Rect r{x, y, x + w, y + h};
        dst.Blt(x, y, src, &r);
      }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
}
#define SPRITE_BENCHMARK(path, loop) \
  BENCHMARK_CAPTURE(BM_BltKeyedSprites, path, loop)->Args({10, 8})->Args({64, 16})->Args({80, 240})
SPRITE_BENCHMARK(avx2, BlitPath::kAvx2);
SPRITE_BENCHMARK(sse2, BlitPath::kSse2);
SPRITE_BENCHMARK(plain, BlitPath::kPlain);

void BM_BlendBltScreen(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane src = Noise(640, 480), dst = Noise(640, 480);
  src.SetColorKey(0);
  const int32_t sw[3] = {175, 175, 175}, dw[3] = {79, 79, 79};
  for (auto _ : state) {
    dst.BlendBlt(0, 0, src, nullptr, sw, dw);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
}
BLIT_BENCHMARK(BM_BlendBltScreen);

void BM_BlendBlt64(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  Plane src = Noise(64, 64), dst = Noise(640, 480);
  src.SetColorKey(0);
  const int32_t sw[3] = {175, 175, 175}, dw[3] = {79, 79, 79};
  for (auto _ : state) {
    dst.BlendBlt(100, 100, src, nullptr, sw, dw);
    benchmark::ClobberMemory();
  }
}
BLIT_BENCHMARK(BM_BlendBlt64);

// SDL's software blit of the same noise between two 32-bit surfaces of the back buffer's
// format. Argument: 1 with a colour key on black (SDL's keyed blitter), 0 opaque.
void BM_SdlBlitSurface(benchmark::State& state) {
  const bool keyed = state.range(0) != 0;
  SDL_Surface* src = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 32, SDL_PIXELFORMAT_RGB888);
  if (!src || !dst) {
    state.SkipWithError(SDL_GetError());
  } else {
    const Plane noise = Noise(640, 480);
    for (int32_t y = 0; y < 480; ++y)
      std::memcpy(static_cast<uint8_t*>(src->pixels) + y * src->pitch, noise.Pixels() + y * 640,
                  640 * 4);
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetColorKey(src, keyed ? SDL_TRUE : SDL_FALSE, 0);
    for (auto _ : state) {
      SDL_BlitSurface(src, nullptr, dst, nullptr);
      benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bench::kFrameBytes);
  }
  SDL_FreeSurface(src);
  SDL_FreeSurface(dst);
}
BENCHMARK(BM_SdlBlitSurface)->ArgName("keyed")->Arg(1)->Arg(0);

KORAVI_BENCH_RATIO("keyed full-frame blit / memcpy", "BM_BltKeyedScreen/avx2", "BM_MemcpyFrame",
                   1.5);
KORAVI_BENCH_RATIO("keyed full-frame blit / SDL_BlitSurface keyed", "BM_BltKeyedScreen/avx2",
                   "BM_SdlBlitSurface/keyed:1", 0.999);
KORAVI_BENCH_RATIO("keyed blit in 40-row bands / memcpy", "BM_BltKeyedBands/avx2",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("clear of a frame / memcpy", "BM_ClearScreen/avx2", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("plain: clear of a frame / memcpy", "BM_ClearScreen/plain", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("a frame of keyed 10x8 sprites / memcpy", "BM_BltKeyedSprites/avx2/10/8",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("a frame of keyed 64x16 sprites / memcpy", "BM_BltKeyedSprites/avx2/64/16",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("a frame of keyed 80x240 sprites / memcpy", "BM_BltKeyedSprites/avx2/80/240",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("opaque full-frame blit / memcpy", "BM_BltOpaqueScreen/avx2", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("blended full-frame blit / memcpy", "BM_BlendBltScreen/avx2", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("SSE2 only: keyed full-frame blit / memcpy", "BM_BltKeyedScreen/sse2",
                   "BM_MemcpyFrame", 1.5);
KORAVI_BENCH_RATIO("SSE2 only: keyed full-frame blit / SDL_BlitSurface keyed",
                   "BM_BltKeyedScreen/sse2", "BM_SdlBlitSurface/keyed:1", 0.999);
KORAVI_BENCH_RATIO("SSE2 only: blended full-frame blit / memcpy", "BM_BlendBltScreen/sse2",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("plain: keyed full-frame blit / memcpy", "BM_BltKeyedScreen/plain",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("plain: blended full-frame blit / memcpy", "BM_BlendBltScreen/plain",
                   "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("SDL_BlitSurface keyed / memcpy", "BM_SdlBlitSurface/keyed:1", "BM_MemcpyFrame");
KORAVI_BENCH_RATIO("SDL_BlitSurface opaque / memcpy", "BM_SdlBlitSurface/keyed:0",
                   "BM_MemcpyFrame");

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
