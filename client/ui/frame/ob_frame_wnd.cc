#include "client/ui/frame/ob_frame_wnd.h"

#include <filesystem>
#include <iterator>

#include "client/core/event_ids.h"
#include "client/core/message_ids.h"
#include "client/core/user_account_record.h"
#include "client/core/web_events.h"
#include "client/ui/controls/dialog_builder_callback_ex.h"
#include "client/ui/controls/head_image_cache.h"
#include "client/ui/controls/ob_list_ui.h"
#include "client/ui/controls/ob_pic_button_ui.h"
#include "client/ui/controls/ob_user_button_ui.h"
#include "client/ui/frame/frame_windows.h"
#include "client/ui/frame/list_users_json.h"
#include "client/ui/frame/origin_image_name.h"
#include "client/ui/frame/page_sign_in.h"
#include "client/ui/login/ob_login_wnd.h"
#include "client/ui/picture/picture_item.h"
#include "client/ui/script/jscript_execute_http.h"
#include "client/ui/script/jscript_execute_logic_frame_wnd_core.h"
#include "runtime/logmaker/log.h"
#include "runtime/util/text_convert.h"
#include "uilib/controls/rich_edit_ui.h"
#include "uilib/winsys/win_api.h"

using ombrix::messages::kScreenshotChosen;
using ombrix::messages::kScriptResult;

namespace {

constexpr wchar_t kEditorHint[] = L"来，在右侧选择一张游戏截图，发布看法";
constexpr wchar_t kSearchHint[] = L"输入翎岚昵称或雾隐城角色名";
constexpr wchar_t kKnowKey[] = L"root.user.knowstatus";
// Relative to the skin folder, where the paint manager looks.
constexpr wchar_t kSearchBackground[] = L"new/search.jpg";
// By Layout.
const wchar_t* const kLayouts[] = {L"LayoutNormal", L"LayoutFriendsList", L"LayoutSearchFriend"};
constexpr int kIconSignedIn = 0x9D;
constexpr int kIconSignedOut = 0x9C;
// Far above the paint manager's own timer ids.
constexpr uintptr_t kDelayedCheckTimer = 0x4F420001;
constexpr uintptr_t kSiteWatchTimer = 0x4F420002;
constexpr wchar_t kSiteFailed[] = L"活动页面暂时打不开，请稍后再试";

const wchar_t* const kGuestLocked[] = {L"confbtn", L"picbtn", L"keybtn", L"userbtn", L"lookForbtn"};
const wchar_t* const kTips[] = {L"recommend_tip_1", L"recommend_tip_2", L"recommend_tip_2_arrow"};

}  // namespace

COBFrameWnd::COBFrameWnd(FrameServices* services, const ControlContext* context,
                         MiniUserCard::BrowserFactory browsers)
    : OBUIWindow(std::make_unique<CDialogBuilderCallbackEx>(context), Transparency::kOpaque),
      services_(services),
      context_(context),
      browsers_(std::move(browsers)),
      windows_(std::make_unique<FrameWindows>(this, services, context)) {
  skin_source_ = context->skin_folder + L"/obskin.xml";
  RequireControls();
  know_status_ = services_->ConfigValue(kKnowKey, L"0") == L"1";
}

COBFrameWnd::~COBFrameWnd() {
  windows_.reset();
  if (GetHWND() != 0) {
    uilib::KillTimer(GetHWND(), kDelayedCheckTimer);
    uilib::KillTimer(GetHWND(), kSiteWatchTimer);
  }
  subscriptions_.clear();
  // Bound only once the window was made.
  if (slot_ != nullptr) slot_->SetListener(nullptr);
  // The page must lose its window.external before the bridge goes.
  if (browser_) browser_->Close();
  card_.reset();
  dispatch_.reset();
  browser_.reset();
}

void COBFrameWnd::Subscribe() {
  EventChain* events = services_->Events();
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnServerConfig));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnUserLogin));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnUserLoginByTicket));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnUserLogout));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnDataPrompt));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnUserInfoUpdated));
  subscriptions_.push_back(events->Subscribe(this, &COBFrameWnd::OnBlogAdded));
}

std::wstring COBFrameWnd::LocalPageUrl() const {
  return brx::util::Utf8ToWide(
      uilib::FileUrl(brx::util::WideToUtf8(services_->ProgramDir()) + "/html/Default.html"));
}

void COBFrameWnd::RequireControls() {
  Require(L"OBFrameContainer", &frame_container_);
  Require(L"HeadPictureContainer", &head_picture_);
  Require(L"userbtn", &user_button_);
  Require(L"IEContainer", &ie_container_);
  Require(L"ie", &slot_);
  for (size_t i = 0; i < std::size(kLayouts); ++i) Require(kLayouts[i], &layouts_[i]);
  Require(L"LayoutFriendsList_oblist", &friends_);
  Require(L"LayoutSearchFriend_oblist", &search_);
  Require(L"userName", &search_box_);
  Require(L"LayoutSearchFriend_searchresult", &search_result_);
  Require(L"LayoutSearchFriend_NoResults", &no_results_);
  Require(L"followthem", &follow_them_);
  Require(L"BottomContainer", &bottom_);
  Require(L"txtrich", &editor_);
  Require(L"insertpicbtn", &pic_button_);
  Require(L"topicnum", &topic_num_);
  Require(L"commitbtn", &commit_);
  Require(L"picbtn", &album_button_);
  for (size_t i = 0; i < std::size(kGuestLocked); ++i) Require(kGuestLocked[i], &guest_locked_[i]);
  for (size_t i = 0; i < std::size(kTips); ++i) Require(kTips[i], &tips_[i]);
}

void COBFrameWnd::InitControls() {
  user_images_[0] = user_button_->GetNormalImage();
  user_images_[1] = user_button_->GetHotImage();
  user_images_[2] = user_button_->GetPushedImage();
  pic_button_->SetMappingWindow(GetHWND());
  ie_height_ = ie_container_->GetFixedHeight();
  ie_inset_ = ie_container_->GetInset();
  frame_background_ = frame_container_->GetBkImage();
  friends_->BindPagingControls(layouts_[static_cast<int>(Layout::kFriends)]);
  friends_->Clear();
  search_->BindPagingControls(layouts_[static_cast<int>(Layout::kSearch)]);
  search_->Clear();
  commit_->SetEnabled(false);
  editor_->SetRich(false);
  editor_->SetTipText(kEditorHint);
  editor_->SetCompanionLabel(topic_num_, kMaxPostLength);
  search_box_->SetLimitText(20);
  search_box_->SetTipText(kSearchHint);

  uilib::HWND hwnd = GetHWND();
  dispatch_ = std::make_unique<JScriptDispatch>(
      nullptr, [hwnd] { uilib::PostMessage(hwnd, kScriptResult, 0, 0); });
  FrameServices* services = services_;
  // The service's own origins, as its configuration names them now.
  dispatch_->AddExecutor(std::make_unique<JScriptExecuteHttp>([services] {
    return std::vector<std::string>{
        brx::util::WideToUtf8(services->ServerAddress(L"ClientInterfaceServer")),
        brx::util::WideToUtf8(services->SiteAddress())};
  }));
  dispatch_->AddExecutor(std::make_unique<JScriptExecuteLogicFrameWndCore>(this));
  sign_in_ = SignInState::kNotYet;

  uilib::SIZE size = paint_manager_.GetInitSize();
  if (size.cx != 0) {
    int x = uilib::GetSystemMetrics(uilib::SM_CXFULLSCREEN) - size.cx - 5;
    int y = (uilib::GetSystemMetrics(uilib::SM_CYFULLSCREEN) - size.cy) / 2;
    uilib::SetWindowPos(GetHWND(), 0, x, y, size.cx, size.cy, uilib::SWP_NOZORDER);
  }
  // Last: the window hears the client once its controls are bound.
  Subscribe();
}

const std::vector<std::string>& COBFrameWnd::SiteMethods() {
  static const std::vector<std::string> kMethods = {"CB_OnLoad", "CB_CloseAction"};
  return kMethods;
}

std::string COBFrameWnd::HtmlFolderUrl() const {
  return uilib::FileUrl(brx::util::WideToUtf8(services_->ProgramDir()) + "/html/");
}

bool COBFrameWnd::PageIsLocal() const {
  return browser_ != nullptr &&
         uilib::UrlAllowed(brx::util::WideToUtf8(browser_->CurrentUrl()), {HtmlFolderUrl()});
}

void COBFrameWnd::EnsurePage() {
  if (page_tried_ || !browsers_ || GetHWND() == 0) return;
  page_tried_ = true;
  browser_ = browsers_(GetHWND(), uilib::RECT{0, 0, 0, 0});
  if (!browser_) return;
  dispatch_->set_browser(browser_.get());
  std::string html = HtmlFolderUrl();
  std::string site = brx::util::WideToUtf8(services_->SiteAddress());
  uilib::ExternalAccess access;
  access.trusted_prefixes = {html};
  if (!site.empty()) {
    access.limited_prefixes = {site};
    access.limited_methods = SiteMethods();
  }
  browser_->SetExternalAccess(dispatch_.get(), access);
  std::vector<std::string> stay = {html};
  if (!site.empty()) stay.push_back(site);
  FrameServices* services = services_;
  browser_->SetNavigationPolicy(
      stay, [services](const std::string& url) { services->OpenInWebBrowser(url); });
  browser_->Navigate(LocalPageUrl());
  slot_->SetListener(this);
  card_ = std::make_unique<MiniUserCard>(browsers_);
  card_->CreateMiniCard(GetHWND(), browser_.get(), services_->ProgramDir());
}

void COBFrameWnd::OnSlotChanged(const uilib::RECT& client_rect, bool visible) {
  if (!browser_) return;
  browser_->SetRect(client_rect);
  browser_->SetVisible(visible);
}

uilib::LRESULT COBFrameWnd::OnNcHitTest(uilib::WPARAM, uilib::LPARAM lparam, bool& handled) {
  handled = true;
  return CaptionHitTest(lparam, {L"ButtonUI", L"OptionUI", L"TextUI"});
}

uilib::LRESULT COBFrameWnd::HandleMessage(uilib::UINT msg, uilib::WPARAM wparam,
                                          uilib::LPARAM lparam) {
  switch (msg) {
    case uilib::WM_DESTROY:
      uilib::PostQuitMessage(0);
      return 0;
    case uilib::WM_CLOSE:
      uilib::ShowWindow(GetHWND(), uilib::SW_HIDE);
      return 0;
    case uilib::WM_SHOWWINDOW:
      if (wparam != 0) EnsurePage();
      break;
    case uilib::WM_KEYUP:
      // A disabled or hidden button is never activated, so Enter cannot
      // post twice or post while the editor is out of sight.
      if (wparam == uilib::VK_RETURN) commit_->Activate();
      break;
    case kScreenshotChosen: {
      // The picker's item lives until this send returns: copy what is kept.
      const auto* shot = reinterpret_cast<const PictureItem*>(lparam);
      if (shot != nullptr) OnScreenshotChosen(shot->path, shot->gameId);
      return 0;
    }
    case uilib::WM_TIMER:
      if (wparam == kDelayedCheckTimer) {
        uilib::KillTimer(GetHWND(), kDelayedCheckTimer);
        windows_->RunQuotaCheck();
        return 0;
      }
      if (wparam == kSiteWatchTimer) {
        OnSiteWatchTick();
        return 0;
      }
      break;
    case kScriptResult:
      if (dispatch_) dispatch_->DeliverResults();
      return 0;
    default:
      break;
  }
  return OBUIWindow::HandleMessage(msg, wparam, lparam);
}

void COBFrameWnd::FollowSelected(COBListUI* list) {
  std::wstring ids = list->GetSelectedAccounts();
  if (!ids.empty()) services_->AddFollowList(ids);
  list->Clear();
}

bool COBFrameWnd::FillList(COBListUI* list, const std::wstring& json) {
  std::vector<OBListRecord> users;
  list->Clear();
  if (!ParseListUsers(json, services_->UserId(), &users)) return false;
  for (const OBListRecord& user : users) {
    if (!list->AddRecord(user)) {
      list->Clear();
      return false;
    }
  }
  if (list->user_count() > 0) list->ShowPage(1);
  return true;
}

void COBFrameWnd::RequestGameFriends() {
  services_->RequestGameFriends(replies_.Bind([this](const DataReply& r) { OnFriends(r); }));
}

void COBFrameWnd::OnFriends(const DataReply& reply) {
  if (reply.ok) FillList(friends_, reply.text);
}

void COBFrameWnd::OnSearch(const DataReply& reply) {
  if (!reply.ok || !FillList(search_, reply.text)) return;
  // The list holds only found users (no placeholder entry): one found
  // user is a result.
  bool found = search_->user_count() > 0;
  search_result_->SetVisible(found);
  follow_them_->SetVisible(found);
  no_results_->SetVisible(!found);
}

void COBFrameWnd::SetTipsVisible(bool first, bool second) {
  tips_[0]->SetVisible(first);
  tips_[1]->SetVisible(second);
  tips_[2]->SetVisible(second);
}

void COBFrameWnd::HideTips() {
  SetTipsVisible(false, false);
  ie_container_->SetVisible(true);
}

void COBFrameWnd::ShowSearchPage(TellPage tell_page) {
  search_shown_ = true;
  head_picture_->SetVisible(false);
  bottom_->SetVisible(false);
  ie_container_->SetFixedHeight(626);
  ie_container_->SetInset(uilib::RECT{0, 0, 0, 0});
  frame_container_->SetBkImage(kSearchBackground);
  if (tell_page == TellPage::kYes) CallPage("Notify_ShowPage", {L"load_search"});
}

void COBFrameWnd::ShowFrameIfHidden() {
  // A game in full screen keeps the screen; a reminder waits in the tray.
  if (COBLoginWnd::IsFullScreenWindowShown()) return;
  if (!services_->HasSession() || sign_in_ != SignInState::kAccount) return;
  if (uilib::IsWindowVisible(GetHWND()) || !services_->LoginWindowFinished()) return;
  uilib::ShowWindow(GetHWND(), uilib::SW_SHOWNORMAL);
  uilib::SetForegroundWindow(GetHWND());
}

void COBFrameWnd::ShowRemind(Remind which) {
  ShowFrameIfHidden();
  if ((which == Remind::kDiaries || which == Remind::kMentions) && site_shown_) {
    Navigate(LocalPageUrl());
    return;
  }
  if (search_shown_) ShowDefaultPage();
  CallPage("RemindShow", {std::to_wstring(static_cast<int>(which))});
}

void COBFrameWnd::CallPage(const std::string& name, const ScriptArgs& args) {
  if (!page_ready_) {
    if (waiting_calls_.size() == kMaxWaitingPageCalls) waiting_calls_.pop_front();
    waiting_calls_.emplace_back(name, args);
    return;
  }
  // The browser itself calls only the local page, wherever the view is.
  CallPageFunction(args, name, browser_.get());
}

void COBFrameWnd::Navigate(const std::wstring& url) {
  site_watch_.Stop();
  if (browser_) browser_->Navigate(url);
}

void COBFrameWnd::ShowEventsPage() {
  site_shown_ = true;
  Navigate(services_->SiteAddress() + L"Action/MiniIndex_" + services_->GameId() +
           L".aspx?sessionid=" + services_->SessionId());
  if (!browser_) return;
  site_watch_.Start();
  uilib::SetTimer(GetHWND(), kSiteWatchTimer, SitePageWatch::kTickMs);
}

void COBFrameWnd::OnSiteWatchTick() {
  SitePageWatch::Verdict verdict = site_watch_.Tick(browser_ && browser_->IsLoadComplete());
  if (verdict == SitePageWatch::Verdict::kWaiting) return;
  uilib::KillTimer(GetHWND(), kSiteWatchTimer);
  if (verdict != SitePageWatch::Verdict::kFailed || !site_shown_) return;
  // An error page has no way back of its own: the user goes back to the
  // diary, which then says what happened.
  LogWarnA("UI: the site's events page did not come up; back to the default page\n");
  site_failed_ = true;
  Navigate(LocalPageUrl());
}

void COBFrameWnd::SetStatus(const std::wstring& text) { topic_num_->SetText(text); }

// ---- sign-in and page operations

void COBFrameWnd::ShowAfterSignIn(SignInState state, LoginStood login_stood) {
  EnsurePage();
  // A guest's draft goes out after the sign-in only when the guest had
  // pressed commit, not merely because text was left typed.
  bool activate = state == SignInState::kAccount && guest_post_pending_;
  guest_post_pending_ = false;
  Resume resume = resume_after_sign_in_ ? Resume::kUserPress : Resume::kNothing;
  if (state == SignInState::kAccount && !activate) editor_->SetText(L"");
  sign_in_ = state;
  posting_ = false;
  uploading_ = false;
  RefreshCommitButton();
  if (activate) commit_->Activate();
  windows_->EnsureContextMenu();
  windows_->EnsureUserInfo();
  SetTipsVisible(false, false);
  services_->SetConfigValue(L"root.user.recommendtipsshowed", L"1");
  uilib::ShowWindow(GetHWND(), login_stood == LoginStood::kVisible  ? uilib::SW_SHOWNORMAL
                               : login_stood == LoginStood::kHidden ? uilib::SW_HIDE
                                                                    : uilib::SW_SHOWNA);
  ShowLayout(Layout::kNormal, resume);
  uilib::SetLayeredWindowAttributes(GetHWND(), kColorKey, 255, uilib::LWA_COLORKEY);
  delayed_check_started_ = false;
  uilib::KillTimer(GetHWND(), kDelayedCheckTimer);
  if (login_stood == LoginStood::kVisible) StartDelayedCheck();
}

void COBFrameWnd::ShowLayout(Layout layout, Resume resume) {
  for (uilib::CContainerUI* each : layouts_) each->SetVisible(false);
  if (layout == Layout::kNormal) {
    ShowNormalLayout(resume);
  } else if (layout == Layout::kSearch) {
    ShowSearchPage(TellPage::kYes);
  }
  layouts_[static_cast<int>(Layout::kNormal)]->SetVisible(true);
}

void COBFrameWnd::ShowNormalLayout(Resume resume) {
  if (sign_in_ == SignInState::kAccount) {
    SetGuestMode(false);
    SendKnowStatus();
  } else if (sign_in_ == SignInState::kGuest) {
    SetGuestMode(true);
  }
  if (resume == Resume::kUserPress) ShowRemind(Remind::kNewFans);
  resume_after_sign_in_ = false;
  editor_->SetFocus();
}

void COBFrameWnd::SetGuestMode(bool guest) {
  for (uilib::CControlUI* control : guest_locked_) control->SetEnabled(!guest);
  if (guest) CallPage("RandomLook");
  windows_->SetGuestMode(guest);
}

void COBFrameWnd::StartDelayedCheck() {
  if (delayed_check_started_) return;
  delayed_check_started_ = true;
  // A window timer: the check touches windows, so it runs on this thread.
  uilib::SetTimer(GetHWND(), kDelayedCheckTimer, kDelayedCheckMs);
}

void COBFrameWnd::ReturnToDefaultPage() {
  if (site_shown_) {
    Navigate(LocalPageUrl());
  } else if (search_shown_) {
    ShowDefaultPage();
  }
}

void COBFrameWnd::OnPageLoad(const std::wstring& page_name) {
  // Only the local page's load matters: the site's notice only tells that
  // its page came up, and nothing of the user is replayed into it.
  if (!PageIsLocal()) {
    if (site_shown_) site_watch_.Answered();
    return;
  }
  if (page_name.empty()) return;
  if (!page_ready_) {
    page_ready_ = true;
    std::deque<std::pair<std::string, ScriptArgs>> waiting;
    waiting.swap(waiting_calls_);
    for (const auto& [name, args] : waiting) CallPage(name, args);
  }
  std::wstring server = services_->ServerAddress(L"ClientInterfaceServer");
  if (page_name == L"default") {
    if (!server.empty()) CallPage("Config_UrlPrompt", {server});
    if (services_->HasSession()) CallPage("User_SetCurrentUserID", {services_->UserId()});
    if (site_shown_) {
      if (!saved_sign_in_args_.empty()) CallPage("UserLogin", saved_sign_in_args_);
      site_shown_ = false;
    }
    if (site_failed_) CallPage("Other_ShowMessage", {kSiteFailed, L"提示"});
    site_failed_ = false;
  } else if (page_name == L"search" && site_shown_) {
    site_shown_ = false;
    ShowSearchPage(TellPage::kNo);
    if (!server.empty()) CallPage("Config_UrlPrompt", {server});
    if (!saved_sign_in_args_.empty())
      CallPage("UserLogin", {saved_sign_in_args_[0], L"load_search"});
  }
}

void COBFrameWnd::AskToSignIn() {
  if (COBContextMenu* menu = windows_->EnsureContextMenu()) {
    menu->RequestLogin(LoginRequest::kAskFirst);
  } else {
    services_->RequestSignIn(L"登录后继续刚才的操作!");
  }
}

void COBFrameWnd::HideAndSignOut() {
  // A guest on the way to an account keeps what was pressed.
  if (sign_in_ != SignInState::kGuest) {
    guest_post_pending_ = false;
    resume_after_sign_in_ = false;
  }
  if (site_shown_) Navigate(LocalPageUrl());
  uilib::ShowWindow(GetHWND(), uilib::SW_HIDE);
  SetGuestMode(false);
  services_->UserLogout();
  // What waits for the page belongs to the user who leaves.
  waiting_calls_.clear();
  CallPage("Other_ClearState");
  services_->ShowLoginWindow();
  sign_in_ = SignInState::kSignedOut;
  // The next user must not get this one's sign-in replayed into the page.
  saved_sign_in_args_.clear();
  site_shown_ = false;
  site_failed_ = false;
  windows_->ResetUserInfo();
}

void COBFrameWnd::RequestUserLogout() {
  services_->UserLogout();
  SendMessage(uilib::WM_SETICON, 1, kIconSignedOut);
}

void COBFrameWnd::ResetAboutUserCount() {
  services_->ResetCounter(SEVENT_RESPONSE_ResetAboutUserCount);
}
void COBFrameWnd::ResetMessageCount() {
  services_->ResetCounter(SEVENT_RESPONSE_ResetMessageCount);
}
void COBFrameWnd::ResetFansCount() { services_->ResetCounter(SEVENT_RESPONSE_ResetFansCount); }
void COBFrameWnd::ResetMirrorBlogCount() {
  services_->ResetCounter(SEVENT_RESPONSE_ResetMirrorBlogCount);
}

void COBFrameWnd::ShowMiniCard(const ScriptArgs& args) {
  if (card_) card_->ShowMiniCard(args);
}

void COBFrameWnd::ShowDefaultPage() {
  search_shown_ = false;
  CallPage("Notify_ShowPage", {L"load_default"});
  head_picture_->SetVisible(true);
  bottom_->SetVisible(true);
  ie_container_->SetFixedHeight(ie_height_);
  ie_container_->SetInset(ie_inset_);
  if (!frame_background_.empty()) frame_container_->SetBkImage(frame_background_.c_str());
  // Last: the editor takes the focus only once its container is back.
  ShowLayout(Layout::kNormal);
}

void COBFrameWnd::CloseAction() {
  if (site_shown_) Navigate(LocalPageUrl());
}

void COBFrameWnd::SetKnowStatus(const std::wstring& text) {
  know_status_ = text == L"true";
  services_->SetConfigValue(kKnowKey, know_status_ ? L"1" : L"0");
}

void COBFrameWnd::SendKnowStatus() { CallPage("GetKnow", {know_status_ ? L"true" : L"false"}); }

void COBFrameWnd::OpenOriginImage(const std::wstring& url) {
  std::wstring account = services_->HasSession() ? services_->Account() : L"All Users";
  if (account.empty() || account.find(L'/') != std::wstring::npos ||
      account.find(L"..") != std::wstring::npos) {
    account = L"All Users";
  }
  std::filesystem::path folder =
      std::filesystem::path(services_->ProgramDir()) / L"Users" / account / L"Cache";
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  std::wstring file = (folder / OriginImageFileName(url)).wstring();
  if (std::filesystem::exists(file, error)) {
    services_->OpenWithShell(file);
    return;
  }
  if (services_->GameDownloadFile(
          url, file, replies_.Bind([this](const DownloadReply& r) { OnDownload(r); }))) {
    wanted_downloads_.insert({url, file});
  }
}

// ---- events

void COBFrameWnd::OnServerConfig(const payload::SEVENT_RESPONSE_DownloadServerConfig&) {
  std::wstring server = services_->ServerAddress(L"ClientInterfaceServer");
  if (!server.empty()) CallPage("Config_UrlPrompt", {server});
}

void COBFrameWnd::OnUserLogin(const payload::SEVENT_RESPONSE_UserLogin& login) {
  saved_sign_in_args_ = {SignInTextForPage(login.param)};
  CallPage("UserLogin", saved_sign_in_args_);
  if (login.ok) SendMessage(uilib::WM_SETICON, 1, kIconSignedIn);
}

void COBFrameWnd::OnUserLoginByTicket(const payload::SEVENT_RESPONSE_UserLoginByTicket& login) {
  CallPage("UserLogin", {SignInTextForPage(login.param)});
  SendKnowStatus();
  if (login.ok) SendMessage(uilib::WM_SETICON, 1, kIconSignedIn);
}

void COBFrameWnd::OnUserLogout(const payload::SEVENT_RESPONSE_UserLogout&) {
  CallPage("UserLogout");
  SetUserButtonImages(user_images_[0], user_images_[1], user_images_[2]);
}

void COBFrameWnd::SetUserButtonImages(const std::wstring& normal, const std::wstring& hot,
                                      const std::wstring& pushed) {
  user_button_->SetNormalImage(normal.c_str());
  user_button_->SetHotImage(hot.c_str());
  user_button_->SetPushedImage(pushed.c_str());
  user_button_->Invalidate();
}

void COBFrameWnd::OnDataPrompt(const payload::SEVENT_RESPONSE_GetDataPrompt& prompt) {
  if (sign_in_ == SignInState::kGuest) return;
  CallPage("Notify_DataPrompt", {prompt.param});
}

void COBFrameWnd::OnDownload(const DownloadReply& done) {
  // The page may ask for one picture again before it has come: it is
  // opened once.
  if (wanted_downloads_.erase({done.url, done.local_file}) == 0) return;
  if (done.ok) services_->OpenWithShell(done.local_file);
}

void COBFrameWnd::OnUserInfoUpdated(const payload::SEVENT_RESPONSE_UpdateUserInfo& reply) {
  if (!reply.ok) return;
  const UserAccountRecord* user = services_->CurrentUser();
  if (user == nullptr || user->HeadImageUrl.empty()) return;
  std::error_code error;
  // Until the download the field holds the server's addresses, not a file.
  if (!std::filesystem::is_regular_file(std::filesystem::path(user->HeadImageUrl), error)) return;
  ConvertGifToPngInPlace(user->HeadImageUrl);
  const std::wstring image = L"file='" + user->HeadImageUrl + L"'";
  SetUserButtonImages(image, image, image);
}
