#pragma once
// The process-wide quit request: set when the program is asked to end from outside (SIGINT,
// SIGTERM) and kept until the program ends. Work that can run for long without coming back
// to a message pump (script runs, loading) looks at it between its steps and stops early.
// Setting and reading are lock-free, so a signal handler may set it; reading is cheap
// enough for every script statement.

#include <atomic>

namespace platform {

namespace detail {
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets the quit request");
inline std::atomic<bool> g_quitRequest{false};
}  // namespace detail

inline void RequestQuit() { detail::g_quitRequest.store(true, std::memory_order_relaxed); }
inline bool IsQuitRequested() { return detail::g_quitRequest.load(std::memory_order_relaxed); }
// For a test that asked for a quit: the program itself never withdraws one.
inline void ClearQuitRequest() { detail::g_quitRequest.store(false, std::memory_order_relaxed); }

}  // namespace platform
