// Art tinted at its own size (a fade, a tinted caption box) is blended into a software frame by the game
// itself: every pixel must be the one SDL's software renderer gives for the same copy, over every
// texel alpha, colour and frame colour met, for every alpha of the tint and a few colours.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine_sdl/compose.h"
#include "sdl_surface.h"

namespace {

// Texel alpha down the rows, each channel across the columns: every alpha meets every channel value.
void FillArt(Surface& art) {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      art.Row(y)[x] =
          uint32_t(y) << 24 | uint32_t(x) << 16 | uint32_t(255 - x) << 8 | uint32_t((x * 7 + y) & 255);
}

// The frame's colours, shifted by `k` so that over several shifts each texel meets many frame values.
void FillFrame(Surface& frame, int k) {
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      frame.Row(y)[x] = uint32_t((x + 37 * y + k) & 255) << 16 | uint32_t((x * 5 + y + 3 * k) & 255) << 8 |
                        uint32_t((255 - x + 11 * y + k) & 255);
}

TEST(TintedBlendTest, BlendsAsSdlsSoftwareRendererCopiesTintedArt) {
  Surface art(256, 256, SDL_PIXELFORMAT_ARGB8888), sdl(256, 256, SDL_PIXELFORMAT_RGB888),
      mine(256, 256, SDL_PIXELFORMAT_RGB888);
  ASSERT_TRUE(art.s && sdl.s && mine.s);
  FillArt(art);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(sdl.s);
  ASSERT_NE(renderer, nullptr) << SDL_GetError();
  SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, art.s);
  ASSERT_NE(texture, nullptr) << SDL_GetError();
  SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);

  std::vector<uint32_t> tints;
  for (uint32_t a = 1; a < 255; ++a) tints.push_back(0xFFFFFF00u | a);  // a fade (untinted art: BlendRow)
  for (uint32_t colour : {0x2A1E16u, 0xFF8040u, 0x00FFFFu, 0x010203u})
    for (uint32_t a : {0xDDu, 0xFFu, 0x80u, 0x01u}) tints.push_back(colour << 8 | a);
  for (uint32_t rgba : tints) {
    for (int k : {0, 101}) {
      FillFrame(sdl, k);
      FillFrame(mine, k);
      SDL_SetTextureColorMod(texture, rgba >> 24, (rgba >> 16) & 0xFF, (rgba >> 8) & 0xFF);
      SDL_SetTextureAlphaMod(texture, rgba & 0xFF);
      SDL_RenderCopy(renderer, texture, nullptr, nullptr);
      SDL_RenderFlush(renderer);
      for (int y = 0; y < 256; ++y) {  // in two pieces, so the row's tail is done a pixel at a time too
        engine_sdl::BlendRowTinted(art.Row(y), mine.Row(y), 3, rgba);
        engine_sdl::BlendRowTinted(art.Row(y) + 3, mine.Row(y) + 3, 253, rgba);
      }
      int wrong = 0;
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
          if ((sdl.Row(y)[x] & 0xFFFFFF) != (mine.Row(y)[x] & 0xFFFFFF) && wrong++ < 3)
            ADD_FAILURE() << std::hex << "tint " << rgba << ", texel " << art.Row(y)[x] << ": SDL "
                          << (sdl.Row(y)[x] & 0xFFFFFF) << ", ours " << (mine.Row(y)[x] & 0xFFFFFF);
      ASSERT_EQ(wrong, 0) << std::hex << "tint " << rgba;
    }
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
}

}  // namespace
