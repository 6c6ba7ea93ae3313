#pragma once

#include <functional>
#include <memory>
#include <string>

#include "client/core/reply_guard.h"
#include "client/core/web_replies.h"
#include "client/ui/dialogs/ob_small_dialog.h"

class CMessageDialog;
class CWarningDialog;

// The feedback form: an optional title (4-30 characters) and a required
// text (10-1000 characters) sent to the web service. It stays open until
// the reply arrives; a reply that comes after the form is gone is dropped.
class CFeedDialog : public OBSmallDialog {
 public:
  // Sends the feedback; `done` runs with the reply (GUI thread).
  using Sender = std::function<void(const std::wstring& content, const std::wstring& title,
                                    FeedbackDone done)>;

  CFeedDialog(const std::wstring& skin_folder, Sender send);
  ~CFeedDialog() override;

  uilib::LPCTSTR GetWindowClassName() const override { return L"OBFeedDialog"; }
  uilib::UINT GetClassStyle() const override { return 8; }
  uilib::LRESULT HandleMessage(uilib::UINT msg, uilib::WPARAM wparam,
                               uilib::LPARAM lparam) override;
  void Notify(uilib::TNotifyUI& msg) override;

  void Show();

  CMessageDialog* message_dialog() const { return message_.get(); }
  CWarningDialog* warning_dialog() const { return warning_.get(); }

 protected:
  void InitControls() override;

 private:
  void OnConfirm();
  void OnTextChanged(const std::wstring& name);
  void OnReply(const FeedbackReply& reply);

  const std::wstring skin_folder_;
  Sender send_;
  std::unique_ptr<CMessageDialog> message_;
  std::unique_ptr<CWarningDialog> warning_;
  ReplyGuard replies_;
};
