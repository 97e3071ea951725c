// The decode half of the asset check (asset_check.h): whether a drawing rasterises and a clip decodes,
// with the drawing and sound libraries.

#include <SDL.h>
#include <SDL_mixer.h>

#include <cctype>
#include <string>

#include "engine_sdl/asset_check.h"
#include "engine_sdl/render.h"

namespace engine_sdl {

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  std::string x(suffix);
  if (s.size() < x.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i]) return false;
  return true;
}

}  // namespace

std::string SdlDecodeProblem(const std::string& path, const std::string& file, bool sound) {
  std::string problem;
  if (!sound) {
    std::string error;
    // A drawing that parses rasterises; a raster a few pixels wide tells that at the cost of the parse.
    SDL_Surface* s = RasteriseFile(path, EndsWith(file, ".svg") ? 8 : 0, 0, &error);
    if (s)
      SDL_FreeSurface(s);
    else
      problem = "does not rasterise: " + error;
  } else {
    int freq = 0, channels = 0;
    Uint16 format = 0;
    if (Mix_QuerySpec(&freq, &format, &channels)) {
      // The mixer is open: decode the clip the way it will be played.
      Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
      if (chunk)
        Mix_FreeChunk(chunk);
      else
        problem = std::string("does not decode: ") + Mix_GetError();
    } else if (EndsWith(file, ".wav")) {
      SDL_AudioSpec wav;
      Uint8* buf = nullptr;
      Uint32 len = 0;
      if (SDL_LoadWAV(path.c_str(), &wav, &buf, &len))
        SDL_FreeWAV(buf);
      else
        problem = std::string("does not decode: ") + SDL_GetError();
    }
  }
  return problem;
}

}  // namespace engine_sdl
