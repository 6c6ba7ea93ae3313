#include "runtime/base/thread_checker.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "runtime/logmaker/log.h"

namespace brx::base {

namespace {

long ThisThread() {
  thread_local const long id = static_cast<long>(::syscall(SYS_gettid));
  return id;
}

}  // namespace

void ThreadChecker::Check(const char* owner, const char* function) const {
  const long self = ThisThread();
  long bound = bound_.load(std::memory_order_acquire);
  if (bound == self) return;
  if (bound == 0 && bound_.compare_exchange_strong(bound, self, std::memory_order_acq_rel)) return;
#ifndef NDEBUG
  std::fprintf(stderr, "%s: %s called off its thread (thread %ld, bound to %ld)\n", owner, function,
               self, bound);
  std::abort();
#else
  if (!reported_.exchange(true))
    LogError(L"%s:%d:%s: %s called off its thread (thread %ld, bound to %ld)\n", __func__, __LINE__,
             owner, function, self, bound);
#endif
}

void ThreadChecker::Unbind() {
  bound_.store(0, std::memory_order_release);
  reported_.store(false, std::memory_order_relaxed);
}

}  // namespace brx::base
