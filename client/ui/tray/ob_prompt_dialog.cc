#include "client/ui/tray/ob_prompt_dialog.h"

#include <algorithm>
#include <cwchar>

#include "client/core/web_events.h"
#include "client/ui/controls/dialog_builder_callback_ex.h"
#include "uilib/winsys/win_api.h"

using namespace uilib;

namespace {

struct Line {
  const wchar_t* button;
  const wchar_t* format;
  Remind page;
};
constexpr Line kLines[] = {{L"botton_new", L"   有新日记 (%d)", Remind::kDiaries},
                           {L"botton_aboutme", L"   提到我的 (%d)", Remind::kMentions},
                           {L"botton_newmessage", L"   有新私信 (%d)", Remind::kPrivateMessages},
                           {L"botton_newfans", L"   有新粉丝 (%d)", Remind::kNewFans}};

// Moves `box` (at the cursor, within `work`) off the icon when it covers
// it: to the side of the icon that faces the middle of the work area, so
// below an icon in a panel along the top, above one along the bottom, and
// beside one in a panel at either side. A panel that takes no room of the
// work area (and the taskbar of the other system, which does) both come
// out as the icon's own place there.
void KeepOffIcon(RECT icon, const RECT& work, RECT* box) {
  // A little apart: the panel around the icon is often a pixel or two
  // larger than the icon itself.
  constexpr int kGap = 2;
  icon = RECT{icon.left - kGap, icon.top - kGap, icon.right + kGap, icon.bottom + kGap};
  RECT overlap{};
  if (!IntersectRect(&overlap, *box, icon)) return;
  const int w = box->Width();
  const int h = box->Height();
  const int cx = (icon.left + icon.right) / 2;
  const int cy = (icon.top + icon.bottom) / 2;
  const int to_top = cy - work.top, to_bottom = work.bottom - cy;
  const int to_left = cx - work.left, to_right = work.right - cx;
  const int nearest = std::min({to_top, to_bottom, to_left, to_right});
  if (nearest == to_top)
    box->top = icon.bottom;
  else if (nearest == to_bottom)
    box->top = icon.top - h;
  else if (nearest == to_left)
    box->left = icon.right;
  else
    box->left = icon.left - w;
  box->right = box->left + w;
  box->bottom = box->top + h;
}

}  // namespace

OBPromptDialog::OBPromptDialog(const std::wstring& skin_folder, EventChain* events,
                               const IWebUser* user, ITrayFrame* frame)
    : OBUIWindow(std::make_unique<CDialogBuilderCallbackEx>(nullptr), Transparency::kColorKeyed),
      user_(user),
      frame_(frame) {
  skin_source_ = skin_folder + L"/prompt_dialog.xml";
  if (events != nullptr) {
    auto refresh = [this](const auto&) { RefreshTexts(); };
    subscriptions_.push_back(
        events->Subscribe<payload::SEVENT_RESPONSE_ResetMirrorBlogCount>(refresh));
    subscriptions_.push_back(
        events->Subscribe<payload::SEVENT_RESPONSE_ResetAboutUserCount>(refresh));
    subscriptions_.push_back(
        events->Subscribe<payload::SEVENT_RESPONSE_ResetMessageCount>(refresh));
    subscriptions_.push_back(events->Subscribe<payload::SEVENT_RESPONSE_ResetFansCount>(refresh));
  }
}

OBPromptDialog::~OBPromptDialog() = default;

void OBPromptDialog::RefreshTexts() {
  if (GetHWND() == 0) return;
  const int counts[] = {user_->new_mirror_blog_count(), user_->new_about_user_count(),
                        user_->new_message_count(), user_->new_fans_count()};
  for (size_t i = 0; i < 4; ++i) {
    wchar_t text[256];
    std::swprintf(text, 256, kLines[i].format, counts[i]);
    if (CControlUI* button = Find(kLines[i].button)) button->SetText(text);
  }
}

void OBPromptDialog::PlaceAndShow(const RECT* icon) {
  if (user_->new_mirror_blog_count() == 0 && user_->new_about_user_count() == 0 &&
      user_->new_message_count() == 0 && user_->new_fans_count() == 0) {
    ShowWindow(false);
    return;
  }
  POINT cursor{};
  GetCursorPos(&cursor);
  // The monitor of the icon, which the cursor rests on.
  const RECT work = GetWorkAreaAt(cursor);
  RECT client{};
  GetClientRect(GetHWND(), &client);
  SetWindowPos(GetHWND(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  const int w = client.Width();
  const int h = client.Height();
  RECT box{cursor.x, cursor.y, cursor.x + w, cursor.y + h};
  if (box.right > work.right) box = RECT{work.right - w, box.top, work.right, box.bottom};
  if (box.bottom > work.bottom) box = RECT{box.left, work.bottom - h, box.right, work.bottom};
  if (icon != nullptr) KeepOffIcon(*icon, work, &box);
  MoveWindow(GetHWND(), box.left, box.top, w, h, true);
  ShowWindow(true, true);
}

void OBPromptDialog::OpenFirstNew() {
  ShowWindow(false);
  if (frame_ == nullptr || frame_->GetFrameHwnd() == 0) return;
  const int counts[] = {user_->new_mirror_blog_count(), user_->new_about_user_count(),
                        user_->new_message_count(), user_->new_fans_count()};
  for (size_t i = 0; i < 4; ++i) {
    if (counts[i] != 0) {
      frame_->ShowRemind(kLines[i].page);
      return;
    }
  }
}

LRESULT OBPromptDialog::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_MOUSEMOVE:
      // The cursor came over from the icon: the icon's leave must not hide
      // the dialog under it. The paint manager still sees the move.
      inside_ = true;
      break;
    case WM_MOUSELEAVE:
      inside_ = false;
      ShowWindow(false);
      return 0;
    case WM_MOUSEHOVER:
    case WM_CLOSE:
      return 0;
    default:
      break;
  }
  return OBUIWindow::HandleMessage(msg, wparam, lparam);
}

void OBPromptDialog::Notify(TNotifyUI& msg) {
  if (msg.sType != L"click" || msg.pSender == nullptr) return;
  for (const Line& line : kLines) {
    if (msg.pSender->GetName() == line.button && frame_ != nullptr) frame_->ShowRemind(line.page);
  }
  if (frame_ != nullptr && frame_->GetFrameHwnd() != 0) SetForegroundWindow(frame_->GetFrameHwnd());
  RefreshTexts();
}
