/*
 * Checks that the art and sound files a scene's objects name exist under the assets folder and, in
 * decode mode, that they decode. Check walks the scene and asks Problem about each name; Problem
 * keeps its verdicts per checker, so an empty string means the file passed. DecodeAhead may be
 * called first to decode the SVG sprites on a background thread, whose verdicts Problem picks up
 * under a mutex. A file the thread has not reached yet is decoded by the calling thread instead,
 * so the result does not depend on how far the thread got.
 */
#include "engine_sdl/asset_check.h"

#include <atomic>
#include <cctype>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>
#if defined(__unix__) || defined(__APPLE__)
#include <dirent.h>
#endif
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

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

bool IsSvgName(const std::string& s) {
  if (s.size() < 4) return false;
  std::string ext = s.substr(s.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".svg";
}

}  // namespace

// Shared between the background thread and Problem: the mutex guards `verdicts`, while `stop` is
// atomic and read without it.
struct AssetChecker::Ahead {
  std::mutex mutex;
  std::unordered_map<std::string, std::string> verdicts;  // "sprites/a/b.svg" -> its problem
  std::atomic<bool> stop{false};
  std::thread thread;
};

AssetChecker::AssetChecker(std::string assets_dir, Mode mode)
    : assets_dir_(std::move(assets_dir)), mode_(mode) {}

// The thread must be joined before its `Ahead` is destroyed, since it holds a raw pointer to it.
// `stop` is read between files, so this waits for one decode at most.
AssetChecker::~AssetChecker() {
  if (ahead_ && ahead_->thread.joinable()) {
    ahead_->stop = true;
    ahead_->thread.join();
  }
}

// Joins without setting `stop`, so the thread gets through its whole list and later calls to
// Problem find those verdicts ready.
void AssetChecker::WaitAhead() {
  if (ahead_ && ahead_->thread.joinable()) ahead_->thread.join();
}

// Does its work once per checker: a second call returns at once because `ahead_` is already set.
void AssetChecker::DecodeAhead() {
  if (mode_ != Mode::kDecode || ahead_) return;
  // The files, listed here (quickly); their decoding is left to the thread.
  std::vector<std::pair<std::string, std::string>> files;  // key, path
  std::error_code ec;
  const fs::path root = fs::path(assets_dir_) / kSprites;
  // With the error code a missing or unreadable folder ends the loop instead of throwing; files
  // not listed are decoded when Problem meets them.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec) || !IsSvgName(it->path().filename().string())) continue;
    const std::string name = it->path().lexically_relative(root).generic_string();
    if (name.empty() || !engine::StaysInsideFolder(name)) continue;
    // The key must be spelt as Problem builds its own, folder, slash, then the relative name with
    // forward slashes, or the verdict is never found.
    files.emplace_back(kSprites + "/" + name, assets_dir_ + "/" + kSprites + "/" + name);
  }
  ahead_ = std::make_unique<Ahead>();
  Ahead* ahead = ahead_.get();
  ahead->thread = std::thread([ahead, files = std::move(files)] {
#if defined(__linux__)
    sched_param param{};
    // Under the idle policy the thread gets processor time that other work leaves over. The result
    // is ignored: if the call fails, the thread runs at normal priority.
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &param);
#endif
    for (const auto& [key, path] : files) {
      if (ahead->stop) return;
      const size_t slash = key.find('/');
      // Decoded before the lock is taken, so Problem never waits for a decode. The first slash
      // ends the folder: "sprites/a/b.svg" gives "a/b.svg".
      std::string problem = DecodeProblem(path, key.substr(slash + 1), false);
      std::lock_guard<std::mutex> lock(ahead->mutex);
      ahead->verdicts.emplace(key, std::move(problem));
    }
  });
}

const std::string& AssetChecker::Problem(const std::string& folder, const std::string& file, bool sound) {
  // Each file is looked at once per checker, whatever number of objects and scenes name it.
  key_.assign(folder).append(1, '/').append(file);
  auto it = seen_.find(key_);
  if (it != seen_.end()) return it->second;
  std::string problem;
  // Tested before the disk is touched, so a name leading out of the folder is never looked up.
  if (!engine::StaysInsideFolder(file))
    return seen_.emplace(key_, "refused: the path must stay inside assets/" + folder).first->second;
  const std::string path = assets_dir_ + "/" + folder + "/" + file;
  std::error_code ec;
  // The cached listing answers first; a link to a regular file is missed there but accepted by
  // is_regular_file, which follows links.
  if (!ListedAsFile(path) && !fs::is_regular_file(path, ec)) {
    problem = fs::exists(path, ec) ? "not a file" : "file not found";
  } else if (mode_ == Mode::kDecode) {
    bool known = false;
    if (ahead_ && !sound) {
      std::lock_guard<std::mutex> lock(ahead_->mutex);
      auto made = ahead_->verdicts.find(key_);
      if ((known = made != ahead_->verdicts.end())) problem = made->second;
    }
    if (!known) problem = DecodeProblem(path, file, sound);
  }
  return seen_.emplace(key_, std::move(problem)).first->second;
}

bool AssetChecker::ListedAsFile(const std::string& path) {
  // One listing of a folder answers for every file in it (a look at each file would cost a system call
  // apiece). Only a plain regular file is taken from it: anything else (a link, a name of another case,
  // a name not there) is looked at itself, as it was before the folder was listed.
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return false;
  const std::string_view name = std::string_view(path).substr(slash + 1);
  if (name.empty() || name == "." || name == "..") return false;
  // The slash stays in the key: "assets/sprites/a/b.svg" looks for "b.svg" in the listing of
  // "assets/sprites/a/".
  folder_key_.assign(path, 0, slash + 1);
  auto folder = listed_.find(folder_key_);
  if (folder == listed_.end()) {
    std::unique_ptr<std::unordered_set<std::string>> files;
#if defined(__unix__) || defined(__APPLE__)
    if (DIR* dir = ::opendir(folder_key_.c_str())) {
      files = std::make_unique<std::unordered_set<std::string>>();
      // The entry's type as the listing gives it: a link or an unknown type is not taken.
      while (const dirent* e = ::readdir(dir))
        if (e->d_type == DT_REG) files->insert(e->d_name);
      ::closedir(dir);
    }
#endif
    // A folder that could not be opened is stored as a null set, so it is not opened again and its
    // files are each looked at singly.
    folder = listed_.emplace(folder_key_, std::move(files)).first;
  }
  return folder->second && folder->second->count(std::string(name)) != 0;
}

// Throws AssetError for the first problem met in visiting order. The visit itself is not cut
// short, so the callbacks return early once `error` is set.
void AssetChecker::Check(const engine::Scene& scene) {
  std::string error;
  scene.VisitInOrder([&](engine::GameObject& o) {
    if (!error.empty()) return;
    auto check = [&](const char* kind, const std::string& file, bool sound) {
      // An empty name means no file is asked for, as in a keyframe that sets no sprite, and is not
      // a problem.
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
