#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "client/core/event_chain.h"
#include "client/core/reply_guard.h"
#include "client/core/web_replies.h"
#include "client/core/web_events.h"
#include "client/ui/base/ob_ui_window.h"
#include "client/ui/base/remind.h"
#include "client/ui/base/sign_in_state.h"
#include "client/ui/controls/control_context.h"
#include "client/ui/frame/frame_services.h"
#include "client/ui/frame/site_page_watch.h"
#include "client/ui/minicard/mini_user_card.h"
#include "client/ui/script/frame_script_target.h"
#include "client/ui/script/jscript_dispatch.h"
#include "uilib/controls/browser_slot_ui.h"

namespace uilib {
class CContainerUI;
class CRichEditUI;
}  // namespace uilib
class COBPicButtonUI;
class COBListUI;
class COBUserButtonUI;
class FrameWindows;

// The main window: the hosted page in the middle ("ie"), the post editor
// with its screenshot button below, the tool buttons. Drives the page
// through the script bridge when client events arrive, and serves the
// page's callbacks. Closing only hides it. GUI thread only.
//
// The page is made when the window is first shown or a sign-in completes,
// so a client waiting at the login window carries no web engine; what the
// page is to be told before it has loaded waits for it. Only the local
// page (the install's html folder) hears from the client and may act for
// the user; the service's site, which the view may show too, gets its
// load notice and its close button; the view never leaves the two.
class COBFrameWnd : public OBUIWindow,
                    public FrameScriptTarget,
                    private uilib::BrowserSlotListener {
 public:
  static constexpr int kMaxPostLength = 140;
  static constexpr int kUploadTimeoutMs = 20000;
  // The storage check runs this long after the frame is shown normally.
  static constexpr int kDelayedCheckMs = 1000;
  // Page calls kept for a page that has not loaded yet; the oldest go first.
  static constexpr size_t kMaxWaitingPageCalls = 32;
  // What the service's site may call of window.external.
  static const std::vector<std::string>& SiteMethods();

  COBFrameWnd(FrameServices* services, const ControlContext* context,
              MiniUserCard::BrowserFactory browsers);
  ~COBFrameWnd() override;

  uilib::LPCTSTR GetWindowClassName() const override { return L"OBFrameWndCore"; }
  uilib::UINT GetClassStyle() const override { return 0x0008; /* CS_DBLCLKS */ }
  uilib::LRESULT HandleMessage(uilib::UINT msg, uilib::WPARAM wparam,
                               uilib::LPARAM lparam) override;
  void Notify(uilib::TNotifyUI& msg) override;

  // A sign-in completed: 2 with an account, 3 as a guest; `mode` is how
  // the login window was shown (1 visible, 2 minimised, 3 hidden).
  void ShowAfterSignIn(SignInState state, LoginStood login_stood);

  // FrameScriptTarget (the page's callbacks).
  void OnPageLoad(const std::wstring& page_name) override;
  void HideAndSignOut() override;
  void RequestUserLogout() override;
  void ResetAboutUserCount() override;
  void ResetMessageCount() override;
  void ResetFansCount() override;
  void ResetMirrorBlogCount() override;
  void ShowMiniCard(const ScriptArgs& args) override;
  void OpenOriginImage(const std::wstring& url) override;
  void ShowDefaultPage() override;
  void CloseAction() override;
  void SetKnowStatus(const std::wstring& text) override;
  void SendKnowStatus();

  void RefreshCommitButton();
  // The tray's new-items prompt.
  void ShowRemind(Remind which);
  // Shows the frame when it is hidden after a sign-in with an account,
  // unless a game covers the screen.
  void ShowFrameIfHidden();
  // The tray asks for the storage check; it runs once per sign-in.
  void StartDelayedCheck();
  // Back to the default page from the site or the search view.
  void ReturnToDefaultPage();
  // The friends of the user's game account fill the friends list.
  void RequestGameFriends();

  SignInState sign_in_state() const { return sign_in_; }
  bool posting() const { return posting_; }
  bool uploading() const { return uploading_; }
  bool site_shown() const { return site_shown_; }
  const std::wstring& uploaded_image() const { return uploaded_image_; }
  uilib::BrowserHost* browser() const { return browser_.get(); }
  MiniUserCard* card() const { return card_.get(); }
  // The windows the frame has opened so far.
  FrameWindows& windows() const { return *windows_; }
  std::wstring LocalPageUrl() const;

 protected:
  void InitControls() override;
  uilib::LRESULT OnNcHitTest(uilib::WPARAM wparam, uilib::LPARAM lparam, bool& handled) override;

 private:
  // What the window does for one notification of one of its controls;
  // `hides_tips` first hides the first-run tips.
  struct NotifyRoute {
    bool hides_tips;
    void (*run)(COBFrameWnd& frame);
  };
  // Keyed by notification type and control name.
  using NotifyRoutes = std::map<std::pair<std::wstring, std::wstring>, NotifyRoute>;
  static const NotifyRoutes& Routes();
  // The layouts of the window's middle. The page shows friends and search
  // inside the normal layout, which is shown in every case.
  enum class Layout { kNormal, kFriends, kSearch };
  // Whether the user's press that asked for a sign-in is carried on once
  // the normal layout is back.
  enum class Resume { kNothing, kUserPress };
  // Whether the search view asks the page to show its own search too.
  enum class TellPage { kNo, kYes };

  void OnSlotChanged(const uilib::RECT& client_rect, bool visible) override;
  // Names every control the window's code reads or changes (in the
  // constructor): a skin lacking one fails the window's creation. The rest
  // are only heard from, by name, in Notify.
  void RequireControls();
  // Subscribes to the client's events; once the controls are bound.
  void Subscribe();
  // Makes the page (and the card's) unless it exists or was tried.
  void EnsurePage();
  std::string HtmlFolderUrl() const;
  // The view shows a page of the html folder.
  bool PageIsLocal() const;
  void CallPage(const std::string& name, const ScriptArgs& args = {});
  // Shows a page of our own (the watch of a site page ends).
  void Navigate(const std::wstring& url);
  // "eventbtn": the site's events page, watched until it is up.
  void ShowEventsPage();
  void OnSiteWatchTick();
  bool TextPresent(const std::wstring& text) const;
  std::wstring EditorText() const;
  void SetStatus(const std::wstring& text);
  void HideTips();
  // Not signed in with an account: the user is asked to sign in first.
  void AskToSignIn();
  void ShowLayout(Layout layout, Resume resume = Resume::kNothing);
  void ShowNormalLayout(Resume resume);
  void SetGuestMode(bool guest);
  // The search view: the page fills the window.
  void ShowSearchPage(TellPage tell_page);
  void SetTipsVisible(bool first, bool second);

  // The tool bar's buttons.
  void OnUserButton();
  void OnLookFor();
  void OnFindOut();
  void OnFollowThem();
  void OnGoToOmbrix();
  void OnGoBack();

  // The post flow.
  void InsertTopic();
  void Post();
  void UploadPicture(const std::wstring& path);
  void OnScreenshotChosen(const std::wstring& path, const std::wstring& game_id);
  void RemoveAttachment();
  // The answers of the window's own upload and post.
  void OnUpload(const UploadReply& reply);
  void OnPostDone(const AddBlogReply& reply);
  // A blog entry was added, by this window or a game.
  void OnBlogAdded(const payload::SEVENT_RESPONSE_Addblog& added);
  bool PageShowsTheDiary() const;

  // Other events.
  void OnServerConfig(const payload::SEVENT_RESPONSE_DownloadServerConfig& event);
  void OnUserLogin(const payload::SEVENT_RESPONSE_UserLogin& login);
  void OnUserLoginByTicket(const payload::SEVENT_RESPONSE_UserLoginByTicket& login);
  void OnUserLogout(const payload::SEVENT_RESPONSE_UserLogout& event);
  void OnDataPrompt(const payload::SEVENT_RESPONSE_GetDataPrompt& prompt);
  void OnUserInfoUpdated(const payload::SEVENT_RESPONSE_UpdateUserInfo& reply);
  void SetUserButtonImages(const std::wstring& normal, const std::wstring& hot,
                           const std::wstring& pushed);
  // The answers of the window's own requests.
  void OnDownload(const DownloadReply& done);
  void OnFriends(const DataReply& reply);
  void OnSearch(const DataReply& reply);
  // Fills `list` from a reply; false (and the list emptied) when the reply
  // cannot be read.
  bool FillList(COBListUI* list, const std::wstring& json);
  void FollowSelected(COBListUI* list);

  FrameServices* services_;
  const ControlContext* context_;
  MiniUserCard::BrowserFactory browsers_;

  SignInState sign_in_ = SignInState::kNotYet;
  bool posting_ = false;
  bool uploading_ = false;
  bool site_shown_ = false;
  bool search_shown_ = false;
  bool resume_after_sign_in_ = false;
  // A guest pressed commit: the post goes out once signed in with an
  // account (the guest's sign-in passes through the signed-out state).
  bool guest_post_pending_ = false;
  bool know_status_ = false;

  // Bound when the window is made (see Require); never null after that.
  uilib::CControlUI* frame_container_ = nullptr;
  uilib::CControlUI* head_picture_ = nullptr;
  COBUserButtonUI* user_button_ = nullptr;
  uilib::CContainerUI* ie_container_ = nullptr;
  uilib::CBrowserSlotUI* slot_ = nullptr;
  uilib::CContainerUI* layouts_[3] = {};  // by Layout
  COBListUI* friends_ = nullptr;
  COBListUI* search_ = nullptr;
  uilib::CRichEditUI* search_box_ = nullptr;
  uilib::CControlUI* search_result_ = nullptr;
  uilib::CControlUI* no_results_ = nullptr;
  uilib::CControlUI* follow_them_ = nullptr;
  uilib::CControlUI* bottom_ = nullptr;
  uilib::CRichEditUI* editor_ = nullptr;
  COBPicButtonUI* pic_button_ = nullptr;
  uilib::CControlUI* topic_num_ = nullptr;
  uilib::CControlUI* commit_ = nullptr;
  uilib::CControlUI* album_button_ = nullptr;
  // The tools a guest may not use.
  uilib::CControlUI* guest_locked_[5] = {};
  // The first-run tips: the first, the second and the second's arrow.
  uilib::CControlUI* tips_[3] = {};
  std::vector<std::pair<std::wstring, std::wstring>> saved_pic_images_;
  std::wstring user_images_[3];
  int ie_height_ = 0;
  uilib::RECT ie_inset_{};
  std::wstring frame_background_;

  std::wstring shot_game_id_;
  std::wstring uploaded_image_;
  std::wstring upload_path_;  // the upload whose answer is awaited
  std::wstring pending_post_text_;
  std::vector<std::wstring> saved_sign_in_args_;
  // Downloads the page asked to see (address, file) and not yet answered.
  std::set<std::pair<std::wstring, std::wstring>> wanted_downloads_;

  EventSubscriptions subscriptions_;
  // The window's own requests answer only while it lives.
  ReplyGuard replies_;
  std::unique_ptr<uilib::BrowserHost> browser_;
  bool page_tried_ = false;
  // The page has reported its first load; until then calls wait.
  bool page_ready_ = false;
  std::deque<std::pair<std::string, ScriptArgs>> waiting_calls_;
  SitePageWatch site_watch_;
  // A site page did not come up: the default page says so once it is back.
  bool site_failed_ = false;
  std::unique_ptr<JScriptDispatch> dispatch_;
  std::unique_ptr<MiniUserCard> card_;
  bool delayed_check_started_ = false;
  // Its windows are owned by the frame's window: the destructor ends them first.
  std::unique_ptr<FrameWindows> windows_;

  friend class FrameWindows;
};
