#pragma once

#include <optional>
#include <string>

#include "client/ui/dialogs/ob_small_dialog.h"

// What the yes/no confirmation needs of the main window.
class IYesNoFrame {
 public:
  virtual ~IYesNoFrame() = default;
  virtual void HideAndSignOut() = 0;
  // Back to the default page when it is elsewhere.
  virtual void ShowDefaultPage() = 0;
};

// What a yes/no confirmation asks: switching the user or leaving the
// program.
enum class YesNoQuestion { kSwitchUser, kExit };

// A yes/no confirmation of one YesNoQuestion.
class CYesNoDialog : public OBSmallDialog {
 public:
  // `frame` may be null; it outlives the dialog.
  CYesNoDialog(const std::wstring& skin_folder, IYesNoFrame* frame);

  uilib::LPCTSTR GetWindowClassName() const override { return L"OBYesNoDialog"; }
  uilib::LRESULT HandleMessage(uilib::UINT msg, uilib::WPARAM wparam,
                               uilib::LPARAM lparam) override;
  void Notify(uilib::TNotifyUI& msg) override;

  // `second` non-empty: the text takes two lines.
  void Show(YesNoQuestion question, const std::wstring& text, const std::wstring& second = L"");
  void CloseAndReturn();

 protected:
  void InitControls() override {}

 private:
  IYesNoFrame* frame_;
  // Until the first question, neither answer does anything.
  std::optional<YesNoQuestion> question_;
};
