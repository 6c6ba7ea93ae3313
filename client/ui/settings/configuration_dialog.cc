#include "client/ui/settings/configuration_dialog.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "client/core/config_keys.h"
#include "client/core/config_store.h"
#include "client/core/core_events.h"
#include "client/ui/controls/dialog_builder_callback_ex.h"
#include "client/ui/dialogs/warning_dialog.h"
#include "client/ui/settings/folder_size_walk.h"
#include "client/ui/settings/store_folder_choice.h"
#include "runtime/logmaker/log.h"
#include "runtime/platform/shell.h"
#include "runtime/util/edition_registry.h"
#include "runtime/util/registry.h"
#include "runtime/util/text_convert.h"
#include "uilib/controls/button_ui.h"
#include "uilib/controls/option_ui.h"
#include "uilib/controls/rich_edit_ui.h"
#include "uilib/winsys/win_api.h"

using namespace uilib;

namespace {

constexpr const wchar_t* kTabButtons[5] = {L"normalSetBtn", L"accelSetBtn", L"soundsetBtn",
                                           L"folderSetBtn", L"pwdSecuritySetBtn"};
constexpr const wchar_t* kTabContainers[5] = {L"regularSetContainer", L"accelSetContainer",
                                              L"soundSetContainer", L"folderSetContainer",
                                              L"pwdsecSetContainer"};
constexpr const wchar_t* kKeyEdits[4] = {L"OneShotAccel", L"ConShotAccel", L"partShotAccel",
                                         L"hideShowOmbrix"};
// The up button, the text box and the down button of each spin.
constexpr const wchar_t* kSpinParts[4][3] = {
    {L"durationUpBtn", L"durationEdit", L"durationDownBtn"},
    {L"intervalUpBtn", L"intervalEdit", L"intervalDownBtn"},
    {L"timerShotUpBtn", L"timerShotEdit", L"timerShotDownBtn"},
    {L"quotaUpBtn", L"quotaEdit", L"quotaDownBtn"}};
constexpr wchar_t kLaunchingWithGame[] = L"LaunchingWithGame";
constexpr wchar_t kAutoLoginOn[] = L"您已经设置了自动登录";
constexpr wchar_t kAutoLoginOff[] = L"您没有设置自动登录";
constexpr wchar_t kChooseFolderTitle[] = L"选择翎岚文件夹的保存位置";
constexpr wchar_t kChangePasswordPage[] =
    L"/PTInfo/SafeCenter/GetPwd/ChgPwdStepInputAcc.aspx?pwdchoose=chgpwd";
// Posted by the folder walks when they end.
constexpr UINT kQuotaMeasured = WM_USER + 0x160;
constexpr UINT kChosenFolderMeasured = WM_USER + 0x161;

// A box set by the program, not the user: no notification.
void Check(COptionUI* option, bool on) { option->Selected(on, false); }

}  // namespace

CConfigurationDialog::CConfigurationDialog(ConfigurationDialogHost host)
    : OBUIWindow(std::make_unique<CDialogBuilderCallbackEx>(host.controls),
                 Transparency::kColorKeyed),
      host_(std::move(host)) {
  skin_source_ = (host_.controls != nullptr ? host_.controls->skin_folder : std::wstring()) +
                 L"/configuration_dialog.xml";
  RequireControls();
}

void CConfigurationDialog::RequireControls() {
  for (int i = 0; i < 5; ++i) {
    Require(kTabButtons[i], &tab_buttons_[i]);
    Require(kTabContainers[i], &tab_containers_[i]);
  }
  Require(L"Container1", &page1_);
  Require(L"Container2", &page2_);
  Require(L"SetBtn", &apply_);
  Require(L"OKBtn", &ok_);
  for (int i = 0; i < 4; ++i) {
    Require(kSpinParts[i][0], &spin_parts_[i].up);
    Require(kSpinParts[i][1], &spin_parts_[i].edit);
    Require(kSpinParts[i][2], &spin_parts_[i].down);
  }
  Require(L"checkRemPassword", &auto_start_);
  Require(L"checkAutoLogin", &auto_login_);
  Require(L"checkLaunchingWithGame", &launching_with_game_);
  Require(L"checkLaunchingWithGameTipContainer", &launching_tip_);
  Require(L"checkExitWithGame", &exit_with_game_);
  Require(L"navigateEdit", &navigate_edit_);
  Require(L"navigateFolder", &navigate_folder_);
  Require(L"saveToDefaultFolder", &save_default_);
  Require(L"saveTomyDocument", &save_documents_);
  Require(L"saveToMySet", &save_custom_);
  Require(L"remindQuota", &remind_quota_);
  Require(L"textAutoLoginMessage", &auto_login_text_);
  Require(L"setAutoLoginBtn", &cancel_auto_login_);
  Require(L"muteSound", &mute_);
  Require(L"OTShot", &one_shot_sound_);
  Require(L"CTShot", &many_shot_sound_);
  for (int i = 0; i < 4; ++i) Require(kKeyEdits[i], &key_edits_[i]);
  Require(L"TimeShot", &time_shot_);
}

CConfigurationDialog::~CConfigurationDialog() = default;

HWND CConfigurationDialog::CreateDialogWindow(HWND owner) {
  owner_ = owner;
  // Created hidden: the visible bit of the usual dialog style is left out.
  HWND hwnd = Create(owner, L"OBConfigurationDialog", 0x86C80000 & ~WS_VISIBLE, 129);
  if (hwnd != 0) {
    quota_walk_ = std::make_unique<FolderSizeWalk>(hwnd, kQuotaMeasured);
    chosen_walk_ = std::make_unique<FolderSizeWalk>(hwnd, kChosenFolderMeasured);
  }
  return hwnd;
}

bool CConfigurationDialog::measuring() const {
  return (quota_walk_ && quota_walk_->busy()) || (chosen_walk_ && chosen_walk_->busy());
}

std::wstring CConfigurationDialog::GameId() const {
  return host_.config->games().GetCurrentGameId();
}

void CConfigurationDialog::InitControls() {
  auto init = [this](SpinEdit& spin, int parts, float minimum, float maximum, float step,
                     float value, SpinValue::Kind kind) {
    const SpinParts& p = spin_parts_[parts];
    spin.Init(p.up, p.edit, p.down, minimum, maximum, step, value, kind);
  };
  init(duration_, 0, 1, 3600, 1, 5, SpinValue::Kind::kInteger);
  init(interval_, 1, 0.1f, 999.9f, 0.1f, 0.1f, SpinValue::Kind::kDecimal);
  init(timer_shot_, 2, 1, 60, 1, 5, SpinValue::Kind::kInteger);
  init(quota_, 3, 1, 9999, 10, 500, SpinValue::Kind::kInteger);

  launching_tip_->SetVisible(false);
  for (COptionUI* option : {save_default_, save_documents_, save_custom_}) option->SetGroup(L"1");

  paint_manager_.AddNotifier(this);
  LoadNormal();
  LoadAccel();
  LoadSound();
  LoadFolder();
  LoadAutoLoginText();
  SetDirty(false);
  SelectPage(Page::kFirst);
}

LRESULT CConfigurationDialog::HandleMessage(UINT msg, WPARAM wparam, LPARAM lparam) {
  if (msg == WM_KEYUP) {
    if (wparam == VK_ESCAPE) Close();
    return 0;
  }
  if (msg == kQuotaMeasured) {
    OnQuotaMeasured();
    return 0;
  }
  if (msg == kChosenFolderMeasured) {
    OnChosenFolderMeasured();
    return 0;
  }
  if (msg == WM_CLOSE) {  // the window manager's close: as Cancel, nothing saved
    Close();
    return 0;
  }
  return OBUIWindow::HandleMessage(msg, wparam, lparam);
}

void CConfigurationDialog::Show(SettingsTab tab) {
  if (GetHWND() == 0) return;  // never made: the owner stays usable
  EndFolderCheck(false);
  LoadNormal();
  LoadAccel();
  LoadSound();
  LoadFolder();
  LoadAutoLoginText();
  SetDirty(false);
  CenterWindow();
  uilib::ShowWindow(GetHWND(), SW_SHOW);
  if (owner_ != 0) uilib::EnableWindow(owner_, false);
  // Every tab is shown on the page that holds it; a dialog last left on
  // the security page would otherwise show an empty page.
  SelectPage(tab == SettingsTab::kPasswordSecurity ? Page::kSecond : Page::kFirst);
  SelectTab(tab);
  paint_manager_.SetFocus(nullptr);
  uilib::SetForegroundWindow(GetHWND());
}

void CConfigurationDialog::Close() {
  EndFolderCheck(false);
  if (owner_ != 0) {
    uilib::EnableWindow(owner_, true);
    uilib::SetForegroundWindow(owner_);
    uilib::ShowWindow(owner_, SW_SHOW);
  }
  uilib::ShowWindow(GetHWND(), SW_HIDE);
}

void CConfigurationDialog::SelectTab(SettingsTab tab) {
  if (tab == SettingsTab::kNone || tab == current_tab_) return;
  for (int i = 0; i < 5; ++i) {
    tab_containers_[i]->SetVisible(false);
    tab_buttons_[i]->SetEnabled(true);
  }
  const int index = static_cast<int>(tab) - 1;
  tab_buttons_[index]->SetEnabled(false);
  tab_containers_[index]->SetVisible(true);
  current_tab_ = tab;
  if (tab == SettingsTab::kPasswordSecurity) LoadAutoLoginText();
}

void CConfigurationDialog::SelectPage(Page page) {
  page1_->SetVisible(page == Page::kFirst);
  page2_->SetVisible(page == Page::kSecond);
  current_page_ = page;
  SelectTab(page == Page::kFirst ? SettingsTab::kNormal : SettingsTab::kPasswordSecurity);
}

void CConfigurationDialog::SetDirty(bool dirty) {
  dirty_ = dirty;
  apply_->SetEnabled(dirty);
}

void CConfigurationDialog::LoadNormal() {
  Check(auto_start_, host_.config->IsAutoStartEnabled());
  Check(auto_login_, host_.config->system().IsAutoLogin());
  // The user's own value wins; the machine's is read only when the user
  // has none. No value at all means "launch with the game".
  uint32_t value = 1;
  bool read =
      brx::util::ReadLaunchingWithGame(
          brx::util::EditionRegistryPath(brx::util::kCurrentUserRoot, host_.edition_key), &value) ||
      brx::util::ReadLaunchingWithGame(
          brx::util::EditionRegistryPath(brx::util::kLocalMachineRoot, host_.edition_key), &value);
  bool checked = read && value == 0;
  Check(launching_with_game_, checked);
  launching_tip_->SetVisible(checked);
  Check(exit_with_game_, host_.config->games().IsExitWithGame(GameId()));
}

void CConfigurationDialog::LoadAccel() {
  const GameConfigSet& games = host_.config->games();
  const std::wstring game = GameId();
  const std::wstring keys[4] = {games.GetOneShotKey(game), games.GetManyShotKey(game),
                                games.GetRegionOneShotKey(game), games.GetShowHideKey(game)};
  for (int i = 0; i < 4; ++i)
    if (!keys[i].empty()) key_edits_[i]->SetText(keys[i]);
  duration_.SetValue(static_cast<float>(games.GetManyShotDuration(game)));
  interval_.SetValue(games.GetManyShotInterval(game));
  // The box shows what the game is told: the flag, not the interval,
  // turns timed shots on.
  const bool timed_on = games.IsTimeShotEnabled(game);
  Check(time_shot_, timed_on);
  timer_shot_.SetEnabled(timed_on);
  int timed = games.GetTimeShotInterval(game);
  if (timed >= 1) timer_shot_.SetValue(static_cast<float>(timed));
}

void CConfigurationDialog::LoadSound() {
  // Every box and its enabled state is set both ways, so a cancelled
  // change never survives into the next showing.
  const SystemConfig& system = host_.config->system();
  bool one = system.IsOneShotSound();
  bool many = system.IsManyShotSound();
  bool mute = !one && !many;
  Check(mute_, mute);
  Check(one_shot_sound_, one);
  Check(many_shot_sound_, many);
  SetSoundBoxesEnabled(!mute);
}

void CConfigurationDialog::SetSoundBoxesEnabled(bool enabled) {
  one_shot_sound_->SetEnabled(enabled);
  many_shot_sound_->SetEnabled(enabled);
}

void CConfigurationDialog::SetFolderEditEnabled(bool enabled) {
  navigate_edit_->SetEnabled(enabled);
  navigate_folder_->SetEnabled(enabled);
}

void CConfigurationDialog::LoadFolder() {
  const SystemConfig& system = host_.config->system();
  const std::wstring type = system.GetStoreType();
  Check(save_default_, type == L"default");
  Check(save_documents_, type == L"mydocument");
  Check(save_custom_, type == L"custom");
  navigate_edit_->SetText(type == L"custom" ? system.GetStorePath() : L"");
  SetFolderEditEnabled(type == L"custom");
  bool remind = system.GetConfigValue(config_keys::kQuotaEnable, L"0") == L"1";
  Check(remind_quota_, remind);
  quota_.SetValue(static_cast<float>(system.GetQuotaSize()));
  quota_.SetEnabled(remind);
}

void CConfigurationDialog::LoadAutoLoginText() {
  bool on = host_.config->system().IsAutoLogin();
  cancel_auto_login_->SetEnabled(on);
  auto_login_text_->SetText(on ? kAutoLoginOn : kAutoLoginOff);
}

bool CConfigurationDialog::Save() {
  SystemConfig& system = host_.config->system();
  GameConfigSet& games = host_.config->games();
  const std::wstring game = GameId();
  // A typed folder is checked before anything is written, so a refusal
  // loses none of the other edits.
  StoreFolderChoice custom;
  const bool to_custom = !save_default_->IsSelected() && !save_documents_->IsSelected() &&
                         save_custom_->IsSelected() && !navigate_edit_->GetText().empty();
  if (to_custom) {
    custom = CheckStoreFolder(navigate_edit_->GetText());
    if (!custom.refusal.empty()) {
      Warn(custom.refusal);
      return false;
    }
  }

  host_.config->SetAutoStart(auto_start_->IsSelected());
  if (auto_login_->IsSelected()) {
    system.SetAutoLogin(true);
    if (host_.login_password) system.SetPassword(host_.login_password());
  } else {
    system.SetAutoLogin(false);
  }
  uint32_t launching = launching_with_game_->IsSelected() ? 0 : 1;
  brx::util::WriteRegistryDword(
      launching, brx::util::EditionRegistryPath(brx::util::kLocalMachineRoot, host_.edition_key),
      kLaunchingWithGame);
  brx::util::WriteRegistryDword(
      launching, brx::util::EditionRegistryPath(brx::util::kCurrentUserRoot, host_.edition_key),
      kLaunchingWithGame);
  games.SetExitWithGame(game, exit_with_game_->IsSelected());

  const std::wstring keys[4] = {key_edits_[0]->GetText(), key_edits_[1]->GetText(),
                                key_edits_[2]->GetText(), key_edits_[3]->GetText()};
  if (!keys[0].empty()) games.SetOneShotKey(game, keys[0]);
  if (!keys[1].empty()) games.SetManyShotKey(game, keys[1]);
  if (!keys[2].empty()) games.SetRegionOneShotKey(game, keys[2]);
  if (!keys[3].empty()) games.SetShowHideKey(game, keys[3]);
  int duration = static_cast<int>(duration_.value());
  games.SetManyShotDuration(game, duration);
  games.SetManyShotInterval(game, std::min(interval_.value(), static_cast<float>(duration)));
  games.SetTimeShotEnabled(game, time_shot_->IsSelected());
  games.SetTimeShotInterval(game,
                            time_shot_->IsSelected() ? static_cast<int>(timer_shot_.value()) : 0);

  system.SetOneShotSound(one_shot_sound_->IsSelected());
  system.SetManyShotSound(many_shot_sound_->IsSelected());

  if (save_default_->IsSelected()) {
    system.SetStoreType(L"default");
  } else if (save_documents_->IsSelected()) {
    system.SetStoreType(L"mydocument");
  } else if (to_custom) {
    // The type first: setting it clears the stored path.
    system.SetStoreType(L"custom");
    system.SetStorePath(custom.folder);
  }
  if (remind_quota_->IsSelected()) {
    system.SetConfigValue(config_keys::kQuotaEnable, L"1");
    system.SetQuotaSize(static_cast<int>(quota_.value()));
  } else {
    system.SetConfigValue(config_keys::kQuotaEnable, L"0");
  }

  if (host_.events != nullptr) {
    payload::SEVENT_CONFIG_CHANGE_SYSTEM system_changed(payload::kConfigFromSettingsDialog, 0);
    host_.events->FireEvent(system_changed);
    payload::SEVENT_CONFIG_CHANGE_GAME game_changed(game, payload::kConfigFromSettingsDialog, 0);
    host_.events->FireEvent(game_changed);
  }
  return true;
}

bool CConfigurationDialog::RunQuotaCheck() {
  if (!quota_walk_) return false;
  // The folder the screenshots really go to (never empty: a fresh install
  // keeps them below the program folder). The reminder box is the
  // dialog's own setting; this check does not consult it.
  quota_walk_->Start(host_.config->system().GetSnapshotDirectory(), host_.store_walk);
  return true;
}

void CConfigurationDialog::OnQuotaMeasured() {
  std::optional<FolderSize> size = quota_walk_->Take();
  if (!size) return;
  const int megabytes = host_.config->system().GetQuotaSize();
  // What a cut-short walk counted is already a lower bound.
  if (!ExceedsQuota(size->bytes, megabytes)) {
    if (!size->complete)
      LogWarn(L"settings: the screenshot folder is too big to be measured against its quota\n");
    return;
  }
  if (!uilib::IsWindowVisible(GetHWND())) Show(SettingsTab::kFolder);
  if (host_.show_quota_overflow) host_.show_quota_overflow(megabytes);
}

void CConfigurationDialog::ChooseFolder() {
  // Opened where the field points, so a second browse starts from the
  // first one's choice.
  const std::wstring before = navigate_edit_->GetText();
  std::wstring folder = before;
  if (!host_.choose_folder || !host_.choose_folder(GetHWND(), kChooseFolderTitle, &folder)) return;
  StoreFolderChoice choice = CheckStoreFolder(folder);
  if (!choice.refusal.empty()) {
    Warn(choice.refusal);
    return;
  }
  if (!chosen_walk_) return;
  // The quota check must be able to measure the folder the screenshots
  // will go to. Until that is known the choice stands in the field and
  // nothing can be saved.
  folder_before_check_ = before;
  checking_folder_ = true;
  navigate_edit_->SetText(choice.folder);
  ok_->SetEnabled(false);
  apply_->SetEnabled(false);
  navigate_folder_->SetEnabled(false);
  chosen_walk_->Start(SystemConfig::NormalizeSnapshotDirectory(choice.folder), host_.store_walk);
}

void CConfigurationDialog::OnChosenFolderMeasured() {
  std::optional<FolderSize> size = chosen_walk_->Take();
  if (!size) return;
  EndFolderCheck(size->complete);
  if (!size->complete) Warn(kStoreFolderTooBig);
}

void CConfigurationDialog::EndFolderCheck(bool accepted) {
  if (!checking_folder_) return;
  checking_folder_ = false;
  if (chosen_walk_) chosen_walk_->Stop();
  if (!accepted) navigate_edit_->SetText(folder_before_check_);
  ok_->SetEnabled(true);
  navigate_folder_->SetEnabled(save_custom_->IsSelected());
  SetDirty(dirty_ || accepted);
}

void CConfigurationDialog::Warn(const std::wstring& text) {
  if (!warning_) {
    warning_ = std::make_unique<CWarningDialog>(
        host_.controls != nullptr ? host_.controls->skin_folder : L"");
    warning_->CreateOwned(GetHWND(), L"OBWarningDialog");
  }
  warning_->Show(L"提示", text);
}

void CConfigurationDialog::CancelAutoLogin() {
  host_.config->system().SetAutoLogin(false);
  cancel_auto_login_->SetEnabled(false);
  auto_login_text_->SetText(kAutoLoginOff);
  Check(auto_login_, false);
}

void CConfigurationDialog::Notify(TNotifyUI& msg) {
  CControlUI* sender = msg.pSender;
  if (sender == nullptr) return;
  for (SpinEdit* spin : {&duration_, &interval_, &timer_shot_, &quota_}) {
    if (spin->HandleNotify(msg)) {
      if (msg.sType == L"buttondown") SetDirty(true);
      return;
    }
  }
  const std::wstring name = sender->GetName();
  if (msg.sType == L"click") {
    for (uint32_t i = 0; i < 5; ++i) {
      if (sender == tab_buttons_[i]) {
        SelectTab(static_cast<SettingsTab>(i + 1));
        return;
      }
    }
    if (name == L"Container1Btn2") {
      SelectPage(Page::kFirst);
    } else if (name == L"Container2Btn1") {
      SelectPage(Page::kSecond);
    } else if (name == L"OKBtn") {
      if (Save()) Close();
    } else if (sender == apply_) {
      if (Save()) SetDirty(false);
    } else if (name == L"CancelBtn" || name == L"CloseBtn") {
      Close();
    } else if (sender == navigate_folder_) {
      ChooseFolder();
    } else if (name == L"openFolder") {
      std::wstring path = host_.config->system().GetStorePath();
      if (!path.empty() && host_.shell != nullptr)
        host_.shell->OpenFile(brx::util::WideToUtf8(path));
    } else if (name == L"setChangePasswordBtn") {
      if (host_.shell != nullptr)
        host_.shell->OpenUrl(brx::util::WideToUtf8(host_.account_site + kChangePasswordPage));
    } else if (sender == cancel_auto_login_) {
      CancelAutoLogin();
    }
    return;
  }
  if (msg.sType == L"selectchanged") {
    SetDirty(true);
    if (sender == mute_) {
      if (mute_->IsSelected()) {
        Check(one_shot_sound_, false);
        Check(many_shot_sound_, false);
      }
      SetSoundBoxesEnabled(!mute_->IsSelected());
    } else if (sender == save_custom_ || sender == save_documents_ || sender == save_default_) {
      SetFolderEditEnabled(save_custom_->IsSelected());
    } else if (sender == remind_quota_) {
      quota_.SetEnabled(remind_quota_->IsSelected());
    } else if (sender == time_shot_) {
      timer_shot_.SetEnabled(time_shot_->IsSelected());
    } else if (sender == launching_with_game_) {
      launching_tip_->SetVisible(launching_with_game_->IsSelected());
    }
    return;
  }
  if (msg.sType == L"textchanged") {
    for (CRichEditUI* edit : key_edits_)
      if (sender == edit) SetDirty(true);
  }
}
