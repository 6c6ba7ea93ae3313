#pragma once

#include "client/ui/base/remind.h"
#include "client/ui/base/sign_in_state.h"
#include "uilib/winsys/ui_defs.h"

// What the tray and its prompt ask of the main window, which implements it.
class ITrayFrame {
 public:
  virtual ~ITrayFrame() = default;
  virtual uilib::HWND GetFrameHwnd() const = 0;
  virtual SignInState GetSignInState() const = 0;
  // The settings dialog's one-shot start-up check.
  virtual void StartDelayedCheck() = 0;
  // The settings dialog on its first page.
  virtual void ShowSettings() = 0;
  // The reminder page of the new items asked for.
  virtual void ShowRemind(Remind which) = 0;
};
