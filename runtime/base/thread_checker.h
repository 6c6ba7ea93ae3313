#pragma once

#include <atomic>

namespace brx::base {

// Holds an object to one thread, as a sequence checker does: the check
// binds to the first thread that calls it, and every later call must come
// from that thread. A call from another thread is the caller's fault (it
// should have posted to the bound thread instead): a build with assertions
// (the test build) aborts with the function's name, so a test run catches
// it; a release build logs the first such call and goes on.
//
// The checker itself is thread-safe; Unbind lets the next call bind anew.
class ThreadChecker {
 public:
  ThreadChecker() = default;
  ThreadChecker(const ThreadChecker&) = delete;
  ThreadChecker& operator=(const ThreadChecker&) = delete;

  // `owner` and `function` name the caller in the report.
  void Check(const char* owner, const char* function) const;
  void Unbind();

 private:
  // Kernel thread ids are never 0.
  mutable std::atomic<long> bound_{0};
  mutable std::atomic<bool> reported_{false};
};

}  // namespace brx::base
