// The main window's answers to its controls: one route per notification
// type and control name.
#include "client/ui/controls/ob_list_ui.h"
#include "client/ui/controls/ob_pic_button_ui.h"
#include "client/ui/frame/frame_windows.h"
#include "client/ui/frame/ob_frame_wnd.h"
#include "uilib/controls/rich_edit_ui.h"
#include "uilib/winsys/win_api.h"

const COBFrameWnd::NotifyRoutes& COBFrameWnd::Routes() {
  using F = COBFrameWnd;
  constexpr bool kHidesTips = true;
  static const NotifyRoutes kRoutes = {
      {{L"click", L"minbtn"},
       {false, [](F& f) { f.SendMessage(uilib::WM_SYSCOMMAND, uilib::SC_MINIMIZE, 0); }}},
      {{L"click", L"closebtn"},
       {false,
        [](F& f) {
          uilib::ShowWindow(f.GetHWND(), uilib::SW_HIDE);
          if (f.card_) f.card_->HideMiniCard();
        }}},
      {{L"click", L"feedbackbtn"}, {false, [](F& f) { f.windows_->ShowFeedback(); }}},
      {{L"click", L"insertpicbtn"}, {kHidesTips, [](F& f) { f.windows_->OpenPicker(); }}},
      {{L"click", L"picbtn"}, {kHidesTips, [](F& f) { f.windows_->OpenAlbum(); }}},
      {{L"click", L"menubtn"}, {kHidesTips, [](F& f) { f.windows_->ShowContextMenu(); }}},
      {{L"click", L"confbtn"},
       {kHidesTips, [](F& f) { f.windows_->ShowSettings(SettingsTab::kNormal); }}},
      {{L"click", L"keybtn"},
       {kHidesTips, [](F& f) { f.windows_->ShowSettings(SettingsTab::kAccel); }}},
      {{L"click", L"commitbtn"}, {false, [](F& f) { f.Post(); }}},
      {{L"click", L"topicbtn"}, {kHidesTips, [](F& f) { f.InsertTopic(); }}},
      {{L"click", L"userbtn"}, {kHidesTips, [](F& f) { f.OnUserButton(); }}},
      {{L"click", L"eventbtn"}, {false, [](F& f) { f.ShowEventsPage(); }}},
      {{L"click", L"lookForbtn"}, {kHidesTips, [](F& f) { f.OnLookFor(); }}},
      {{L"click", L"findOut"}, {kHidesTips, [](F& f) { f.OnFindOut(); }}},
      {{L"click", L"followthem"}, {false, [](F& f) { f.OnFollowThem(); }}},
      {{L"click", L"goToOmbrix"}, {kHidesTips, [](F& f) { f.OnGoToOmbrix(); }}},
      {{L"click", L"goBack"}, {false, [](F& f) { f.OnGoBack(); }}},
      {{L"click", L"recommend_tip_continue_button"},
       {false, [](F& f) { f.SetTipsVisible(false, true); }}},
      {{L"click", L"recommend_tip_close_button_1"}, {kHidesTips, nullptr}},
      {{L"click", L"recommend_tip_close_button_2"}, {kHidesTips, nullptr}},
      {{L"selectchanged", L"insertpicbtn"},
       {false,
        [](F& f) {
          if (!f.pic_button_->IsAttached()) f.RemoveAttachment();
          f.RefreshCommitButton();
        }}},
      {{L"textchanged", L"txtrich"}, {kHidesTips, [](F& f) { f.RefreshCommitButton(); }}},
  };
  return kRoutes;
}

void COBFrameWnd::Notify(uilib::TNotifyUI& msg) {
  if (msg.pSender == nullptr) return;
  auto route = Routes().find({msg.sType, msg.pSender->GetName()});
  if (route != Routes().end()) {
    if (route->second.hides_tips) HideTips();
    if (route->second.run != nullptr) route->second.run(*this);
  }
  // The lists' paging controls are theirs.
  friends_->HandleNotify(msg);
  search_->HandleNotify(msg);
}

void COBFrameWnd::OnUserButton() {
  if (sign_in_ == SignInState::kAccount) {
    windows_->ShowUserInfo();
  } else {
    resume_after_sign_in_ = true;
    AskToSignIn();
  }
}

void COBFrameWnd::OnLookFor() {
  if (site_shown_) {
    Navigate(LocalPageUrl() + L"?load=search");
  } else {
    ShowLayout(Layout::kSearch);
  }
}

void COBFrameWnd::OnFindOut() {
  if (!search_box_->GetText().empty())
    services_->SearchByNickAndProfile(
        search_box_->GetText(), L"1", L"100",
        replies_.Bind([this](const DataReply& reply) { OnSearch(reply); }));
}

void COBFrameWnd::OnFollowThem() {
  FollowSelected(search_);
  search_box_->SetText(L"");
  search_result_->SetVisible(false);
  follow_them_->SetVisible(false);
}

void COBFrameWnd::OnGoToOmbrix() {
  FollowSelected(friends_);
  ShowLayout(Layout::kNormal);
}

void COBFrameWnd::OnGoBack() {
  search_->Clear();
  search_box_->SetText(L"");
  search_result_->SetVisible(false);
  ShowLayout(Layout::kNormal);
}
