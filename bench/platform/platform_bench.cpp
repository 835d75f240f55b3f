// Costs of the kit's per-frame work: full-screen blits, blended flashes, mixing a busy
// moment, decoding a screen-sized bitmap, and drawing a line of text with the IPA fonts.
// The full-frame blits are held against a memcpy of the same bytes and against SDL's own
// colour-keyed blit of the same pixels, each on every row loop (AVX2, SSE2, plain).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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

// Sheets of sprites shaped like a skin's (all drawn here): twelve key beams of 8 x 90 with
// no key pixel, keys of 10 x 56 and 7 x 56 with keyed rows above and below and a keyed notch,
// chips of 10 x 7 with keyed corners and rings of 36 x 36 that are key inside and out.
struct SkinSheets {
  Plane stage, chips, effects, layer;
  SkinSheets() {
    stage.Create(640, 347);
    for (int32_t i = 0; i < 12; ++i) {
      const Rect beam{100 + 9 * i, 0, 108 + 9 * i, 90};
      for (int32_t y = beam.top; y < beam.bottom; ++y)
        stage.FillRect({beam.left, y, beam.right, y + 1}, Rgb(40, 40 + y, 200));
      const bool white = i % 2 == 0;
      const int32_t x = 234 + 11 * i, w = white ? 10 : 7;
      stage.FillRect({x, 291 + 3, x + 7, 291 + 35}, Rgb(220, 220, 230));
      if (white) stage.FillRect({x, 291 + 35, x + w, 291 + 55}, Rgb(230, 230, 240));
    }
    chips.Create(256, 45);
    for (int32_t i = 0; i < 8; ++i) {
      chips.FillRect({18 + 11 * i, 24, 28 + 11 * i, 31}, Rgb(255, 60 + 20 * i, 60));
      for (int32_t cx : {18 + 11 * i, 27 + 11 * i})
        for (int32_t cy : {24, 30}) chips.SetPixel(cx, cy, 0);
    }
    effects.Create(512, 36);
    for (int32_t i = 0; i < 8; ++i)
      for (int32_t y = 0; y < 36; ++y)
        for (int32_t x = 0; x < 36; ++x) {
          const int32_t dx = 2 * x - 35, dy = 2 * y - 35, r2 = dx * dx + dy * dy;
          if (r2 >= 28 * 28 && r2 < 36 * 36) effects.SetPixel(37 * i + x, y, Rgb(255, 255, 100));
        }
    for (Plane* sheet : {&stage, &chips, &effects}) sheet->SetColorKey(0);
    layer = Noise(640, 480);
  }
};

// A busy play frame of sprites from those sheets, as many of each kind as the play screen
// draws in a dense passage (29 keys held with their beams, 120 chips, 18 flashes), each first
// restored from the static layer as the play screen restores what the frame before drew.
void BM_BltSkinSprites(benchmark::State& state, BlitPath p) {
  PathScope path(state, p);
  static const SkinSheets sheets;
  Plane dst;
  dst.Create(640, 480);
  dst.Blt(0, 0, sheets.layer, nullptr, false);
  struct Draw {
    const Plane* sheet;
    Rect rect;
    int32_t x, y;
  };
  std::vector<Draw> frame;
  for (int32_t i = 0; i < 29; ++i) {
    const int32_t key = (i * 5) % 12, x = 20 + (i % 7) * 86 + key * 7;
    frame.push_back({&sheets.stage, {100 + 9 * key, 0, 108 + 9 * key, 90}, x, 200});
    const int32_t w = key % 2 == 0 ? 10 : 7;
    frame.push_back({&sheets.stage, {234 + 11 * key, 291, 234 + 11 * key + w, 347}, x, 290});
  }
  for (int32_t i = 0; i < 120; ++i) {
    const int32_t kind = i % 8;
    frame.push_back({&sheets.chips,
                     {18 + 11 * kind, 24, 28 + 11 * kind, 31},
                     20 + (i * 37) % 600,
                     (i * 53) % 280});
  }
  for (int32_t i = 0; i < 18; ++i)
    frame.push_back({&sheets.effects, {37 * (i % 8), 0, 37 * (i % 8) + 36, 36}, 20 + i * 33, 260});
  for (auto _ : state) {
    for (const Draw& d : frame) {
      const Rect back{d.x, d.y, d.x + d.rect.Width(), d.y + d.rect.Height()};
      dst.Blt(d.x, d.y, sheets.layer, &back, false);
    }
    for (const Draw& d : frame) dst.Blt(d.x, d.y, *d.sheet, &d.rect);
    benchmark::ClobberMemory();
  }
}
BLIT_BENCHMARK(BM_BltSkinSprites);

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
KORAVI_BENCH_RATIO("a busy frame of skin-like sprites / memcpy", "BM_BltSkinSprites/avx2",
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
