// The browser's services behind the game's interfaces, for the page (the browser build): links,
// sharing with the Web Share API, vibration, reminders through the Notification API. On the
// desktop kInPage is false and none of this exists.
#pragma once

#include <cstdint>
#include <string>

namespace zelvint {

#ifdef __EMSCRIPTEN__
constexpr bool kInPage = true;
// Opens the address as a page opens a link (a new tab, or the mail program for mailto:).
bool PageOpen(const std::string& url);
// The browser's share sheet with the message, the address and the picture at imagePath (a file
// of the page's file system); where the browser has none, the picture is downloaded. False when
// neither was possible.
bool PageShare(const std::string& message, const std::string& url, const std::string& imagePath);
// navigator.vibrate where the browser has it; silent elsewhere.
void PageVibrate(int64_t milliseconds);
#else
constexpr bool kInPage = false;
inline bool PageOpen(const std::string&) { return false; }
inline bool PageShare(const std::string&, const std::string&, const std::string&) { return false; }
inline void PageVibrate(int64_t) {}
#endif

}  // namespace zelvint
