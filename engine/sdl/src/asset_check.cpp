#include "engine_sdl/asset_check.h"

#include <filesystem>
#include <system_error>

#include "engine/animator.h"
#include "engine/asset_path.h"
#include "engine/audio.h"
#include "engine/object.h"
#include "engine/particles.h"
#include "engine/scene.h"
#include "engine/shown.h"

namespace engine_sdl {

namespace fs = std::filesystem;

namespace {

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
  } else if (mode_ == Mode::kDecode) {
    problem = DecodeProblem(path, file, sound);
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
