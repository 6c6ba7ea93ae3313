#include "uilib/winsys/gui_thread.h"

#include "runtime/base/thread_checker.h"

namespace uilib {

namespace {

brx::base::ThreadChecker& GuiThread() {
  static brx::base::ThreadChecker checker;
  return checker;
}

}  // namespace

void CheckGuiThread(const char* function) { GuiThread().Check("uilib", function); }

void UnbindGuiThread() { GuiThread().Unbind(); }

}  // namespace uilib
