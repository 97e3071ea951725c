#pragma once
// One input of each fuzz target, as a function: the libFuzzer targets call these, and the tests play
// every file of fuzz/corpus through them, so each input a fuzzer once found stays a test case. Each
// returns normally for any bytes, or aborts when a reader breaks its promise.

#include <cstddef>
#include <cstdint>

namespace fuzz {

/// Any bytes as a scene file beside the game's own prefabs: refused with SceneFileError, or built and
/// played for five frames.
void SceneInput(const uint8_t* data, size_t size);
/// Any bytes as an input script: parsed, or refused with one line naming the file and line.
void ScriptInput(const uint8_t* data, size_t size);
/// Any bytes as the settings file: read, or refused with one line naming the file.
void SettingsInput(const uint8_t* data, size_t size);
/// Any bytes as the preferences file: the store opens (a damaged file is set aside), takes a write, and
/// the next opening reads that write back.
void PrefsInput(const uint8_t* data, size_t size);

}  // namespace fuzz
