// The character's and the gimmicks' sounds go through the scene-wide sound manager when there is
// one; a scene without it (tests, tools) stays silent.
#pragma once

#include <string>

namespace zelvint::GameSound {

void PlaySE(const std::string& path);
void PlaySELoop(const std::string& path);
void StopSELoop(const std::string& path);

}  // namespace zelvint::GameSound
