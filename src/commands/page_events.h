#pragma once
// The events the backend sends to the page, by name: one list for the C++ side. The page takes
// the same names from web/src/bridge/events.js; tests/web/unit/events.test.mjs holds the two
// lists equal and the page to its list.

#include <array>
#include <string_view>

namespace brindo::page_event {

// After a sync run (the number of changes it applied) and when the outside-change watcher saw
// a change nobody announced (1).
inline constexpr std::string_view kSynced = "synced";
// A link or a reminder opens a task (its id).
inline constexpr std::string_view kOpenTask = "open-task";
// The capture window came up (no payload).
inline constexpr std::string_view kCaptureOpen = "capture-open";
// The capture window's page stored a task; the page sends it to every window (no payload).
inline constexpr std::string_view kCaptured = "captured";
// A step of the online To Do import (a text).
inline constexpr std::string_view kMstodoProgress = "mstodo-progress";
// The phone edition's: a task shared into it is ready; the desktop never sends it.
inline constexpr std::string_view kSharedReady = "shared-ready";

inline constexpr std::array<std::string_view, 6> kAll = {kSynced,   kOpenTask,       kCaptureOpen,
                                                         kCaptured, kMstodoProgress, kSharedReady};

}  // namespace brindo::page_event
