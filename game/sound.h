// The character's and the gimmicks' sounds go through the scene-wide sound manager when there is
// one; a scene without it (tests, tools) stays silent.
#pragma once

#include <string>

namespace zelvint::GameSound {

void PlaySE(const std::string& path);
void PlaySELoop(const std::string& path);
void StopSELoop(const std::string& path);

// A loop shared by several owners (every brazier of a stage plays the same fire under one key):
// the first hold starts it, and only the release of the last holder stops it.
void HoldSELoop(const std::string& path);
void ReleaseSELoop(const std::string& path);
int SELoopHolders(const std::string& path);

}  // namespace zelvint::GameSound
