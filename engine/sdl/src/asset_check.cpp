#include "engine_sdl/asset_check.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/animator.h"
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/shown.h"
#include "engine_sdl/render.h"

namespace engine_sdl {

namespace fs = std::filesystem;

namespace {

bool EndsWith(const std::string& s, const char* suffix) {
  std::string x(suffix);
  if (s.size() < x.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - x.size() + i])) != x[i]) return false;
  return true;
}

const std::string kSprites = "sprites", kSounds = "sounds";

}  // namespace

const std::string& AssetChecker::Problem(const std::string& folder, const std::string& file, bool sound) {
  // Each file is looked at once per checker, whatever number of objects and scenes name it.
  key_.assign(folder).append(1, '/').append(file);
  auto it = seen_.find(key_);
  if (it != seen_.end()) return it->second;
  std::string problem;
  if (!engine::StaysInsideFolder(file))
    return seen_.emplace(key_, "refused: the path must stay inside assets/" + folder).first->second;
  const std::string path = assets_dir_ + "/" + folder + "/" + file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) {
    problem = fs::exists(path, ec) ? "not a file" : "file not found";
  } else if (mode_ == Mode::kDecode && !sound) {
    std::string error;
    // A small rasterisation is enough to know the drawing parses.
    SDL_Surface* s = RasteriseFile(path, EndsWith(file, ".svg") ? 64 : 0, 0, &error);
    if (s)
      SDL_FreeSurface(s);
    else
      problem = "does not rasterise: " + error;
  } else if (mode_ == Mode::kDecode && sound) {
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
  return seen_.emplace(key_, std::move(problem)).first->second;
}

void AssetChecker::Check(const engine::Scene& scene) {
  std::string error;
  scene.VisitInOrder([&](engine::GameObject& o) {
    if (!error.empty()) return;
    auto check = [&](const char* kind, const std::string& file, bool sound) {
      if (!error.empty() || file.empty()) return;
      const std::string& problem = Problem(sound ? kSounds : kSprites, file, sound);
      if (!problem.empty())
        error = "scene " + engine::Quoted(scene.name()) + ": object " + engine::Quoted(o.path()) + ": " +
                kind + " " + engine::Quoted(file) + ": " + problem;
    };
    if (o.sprite()) check("sprite", o.sprite()->image, false);
    if (o.image()) check("image", o.image()->image, false);
    if (o.mask()) check("mask", o.mask()->image, false);
    if (o.emitter()) check("particle", o.emitter()->def.image, false);
    if (o.sound()) check("sound", o.sound()->clip, true);
    if (o.animator())
      for (const engine::AnimState& state : o.animator()->states())
        for (const engine::AnimTrack& track : state.tracks)
          for (const engine::Keyframe& key : track.keys) check("animator sprite", key.sprite, false);
  });
  if (!error.empty()) throw AssetError(error);
}

}  // namespace engine_sdl
