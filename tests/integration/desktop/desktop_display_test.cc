// The client with its windows on an X display, used as a user uses it: the
// keys and clicks go through the X server (xdotool), the stand-in web
// service answers, and screenshots of what is on the screen are written to
// test-output/desktop-display below the build folder.

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/integration/desktop/desktop_user.h"
#include "tests/support/installed_host.h"
#include "tests/support/test_support.h"
#include "tests/support/web_standin.h"

namespace {

namespace fs = std::filesystem;
using ombrix::test::Box;
using ombrix::test::CloseByWindowManager;
using ombrix::test::ControlBox;
using ombrix::test::ControlCentre;
using ombrix::test::Geometry;
using ombrix::test::GeometryOf;
using ombrix::test::Have;
using ombrix::test::HostProcess;
using ombrix::test::InstalledHost;
using ombrix::test::Lines;
using ombrix::test::ScopedEnv;
using ombrix::test::Shell;
using ombrix::test::Spot;
using ombrix::test::WaitUntil;
using ombrix::test::WebStandin;

constexpr auto kStartUp = std::chrono::seconds(30);
constexpr auto kSignIn = std::chrono::seconds(20);

// The names of the processes whose parent is `pid`.
std::vector<std::string> ChildNames(pid_t pid) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::string stat = ombrix::test::ReadFile(entry.path().string() + "/stat");
    size_t close = stat.rfind(')');
    size_t open = stat.find('(');
    if (close == std::string::npos || open == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long parent = 0;
    rest >> state >> parent;
    if (parent == pid) names.push_back(stat.substr(open + 1, close - open - 1));
  }
  return names;
}

bool RunsWebEngine(pid_t pid) {
  for (const std::string& name : ChildNames(pid))
    if (name.rfind("WebKit", 0) == 0) return true;
  return false;
}

class DesktopDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"xdotool", "import", "trayer", "xprop"})
      if (!Have(tool)) GTEST_SKIP() << tool << " is missing";
    ASSERT_TRUE(standin_.running());
    installed_.WriteEditionValues(
        "GameId=other\nKey=OB-DEMO\nKeyDesc=Ombrix demo edition\nInstallHook=0\n"
        "GlobalConfig=" +
        standin_.base_url() + "/\n");
    fs::copy(ombrix::test::DistDir() + "/html", installed_.Path("html"),
             fs::copy_options::recursive);
    out_ = ombrix::test::BinaryDir() + "/test-output/desktop-display";
    fs::create_directories(out_);
  }

  // Visible windows of a client (by default the first) of one window class.
  std::vector<std::string> Windows(const std::string& class_name,
                                   const HostProcess* host = nullptr) const {
    if (host == nullptr) host = host_.get();
    return Lines(Shell("xdotool search --all --onlyvisible --pid " + std::to_string(host->pid()) +
                       " --classname '^" + class_name + "$'"));
  }
  bool Shows(const std::string& class_name) const { return !Windows(class_name).empty(); }

  // Takes screenshots until two in a row are the same and not of one plain
  // colour (a PNG of a few hundred bytes): the window has been drawn and
  // has finished drawing. True when that happened before the deadline.
  bool ShootSettled(const std::string& window, const std::string& name) {
    std::string png = out_ + "/" + name;
    fs::remove(png);  // never one of an earlier run
    std::string previous;
    return WaitUntil(
        [&] {
          Shell("import -window " + window + " '" + png + "'");
          std::string now = ombrix::test::ReadFile(png);
          bool same = now.size() > 1000 && now == previous;
          previous = now;
          return same;
        },
        std::chrono::seconds(20));
  }

  // The window's pixels as the screen shows them now (no metadata, so
  // equal pictures give equal texts).
  std::string Pixels(const std::string& window) const {
    const std::string ppm = out_ + "/pixels.ppm";
    fs::remove(ppm);
    Shell("import -window " + window + " 'ppm:" + ppm + "'");
    return ombrix::test::ReadFile(ppm);
  }
  // The icon the window gives the desktop (_NET_WM_ICON), empty for none.
  std::string WindowIcon(const std::string& window) const {
    std::string icon = Shell("xprop -id " + window + " _NET_WM_ICON");
    return icon.find("_NET_WM_ICON(CARDINAL)") == std::string::npos ? std::string() : icon;
  }
  // Whether the window manager offers to resize or maximise the window
  // (what it lists in _NET_WM_ALLOWED_ACTIONS).
  bool WindowManagerMaySize(const std::string& window) const {
    const std::string actions = Shell("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS");
    return actions.find("_NET_WM_ACTION_RESIZE") != std::string::npos ||
           actions.find("_NET_WM_ACTION_MAXIMIZE") != std::string::npos;
  }
  // The pixels of a control's box in the window, as the screen shows them.
  std::string PixelsOf(const std::string& window, const Box& box) const {
    const std::string ppm = out_ + "/pixels.ppm";
    fs::remove(ppm);
    Shell("import -window " + window + " -crop " + std::to_string(box.right - box.left) + "x" +
          std::to_string(box.bottom - box.top) + "+" + std::to_string(box.left) + "+" +
          std::to_string(box.top) + " 'ppm:" + ppm + "'");
    return ombrix::test::ReadFile(ppm);
  }
  // A notification area for the tray icon, as a desktop has; its panel.
  std::unique_ptr<HostProcess> StartTray() {
    auto tray = std::make_unique<HostProcess>(
        "/usr/bin/trayer",
        std::vector<std::string>{"--edge", "top", "--align", "right", "--widthtype", "request",
                                 "--height", "24", "--transparent", "false", "--SetDockType",
                                 "true"},
        installed_.Scratch("trayer.stderr"));
    EXPECT_TRUE(tray->started());
    EXPECT_TRUE(WaitUntil([&] {
      auto found = Lines(Shell("xdotool search --onlyvisible --pid " + std::to_string(tray->pid()) +
                               " --class trayer"));
      if (!found.empty()) panel_ = found.front();
      return !panel_.empty();
    }));
    return tray;
  }
  // Clicks (`count` times) with `button` on the tray icon.
  void ClickTrayIcon(int button, int count = 1) {
    Geometry icon = GeometryOf(panel_);
    Shell("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
          std::to_string(icon.y + icon.height / 2) + " click --repeat " + std::to_string(count) +
          " --delay 80 " + std::to_string(button));
  }

  // Right-clicks the tray icon; the menu's window once it is up, or "".
  std::string OpenTrayMenu() {
    ClickTrayIcon(3);
    std::string menu;
    WaitUntil([&] {
      for (const std::string& w : Windows("OBHost.exe"))
        if (GeometryOf(w).height > 3 * 20) menu = w;
      return !menu.empty();
    });
    return menu;
  }

  // The one visible window of a class, once there is one.
  std::string WaitForWindow(const std::string& class_name,
                            std::chrono::seconds deadline = std::chrono::seconds(20)) {
    std::string found;
    WaitUntil(
        [&] {
          auto windows = Windows(class_name);
          if (!windows.empty()) found = windows.front();
          return !found.empty();
        },
        deadline);
    return found;
  }
  // Clicks the control `name` of the layout `file` (showing `page`) in
  // `window`.
  void ClickControl(const std::string& window, const std::wstring& file, const wchar_t* name,
                    const wchar_t* page = nullptr) {
    const Spot spot = ControlCentre(file, name, page);
    ASSERT_GE(spot.x, 0) << "no such control in the skin";
    const Geometry g = GeometryOf(window);
    Shell("xdotool mousemove " + std::to_string(g.x + spot.x) + " " + std::to_string(g.y + spot.y) +
          " click 1");
  }
  // Clicks a control of `window` and waits for a window of `class_name`.
  std::string OpenBy(const std::string& window, const std::wstring& file, const wchar_t* control,
                     const std::string& class_name) {
    ClickControl(window, file, control);
    return WaitForWindow(class_name);
  }
  // A box that waits for an answer: the window manager's close leaves it
  // shown, its button ends it.
  void ExpectStaysUntilAnswered(const std::string& box, const std::string& class_name,
                                const std::wstring& file, const wchar_t* button,
                                const std::string& png) {
    ASSERT_FALSE(box.empty()) << class_name << " did not open";
    EXPECT_EQ(CloseThroughWindowManager(box, class_name), "still shown") << class_name;
    EXPECT_TRUE(ShootSettled(box, png));
    ClickControl(box, file, button);
    EXPECT_TRUE(WaitUntil([&] { return !Shows(class_name); }))
        << class_name << " stayed after its answer";
  }
  // Asks the window manager to close `window` (of `class_name`) and waits
  // until the client has answered; what the window then is: "still shown"
  // or "hidden" (the client's own log says it after handling the close).
  std::string CloseThroughWindowManager(const std::string& window, const std::string& class_name) {
    const std::string said = "UI: " + class_name + " took the window manager's close: ";
    auto count = [&] {
      const std::string log = installed_.Log();
      size_t n = 0;
      for (size_t at = log.find(said); at != std::string::npos; at = log.find(said, at + 1)) ++n;
      return n;
    };
    const size_t before = count();
    EXPECT_TRUE(CloseByWindowManager(window));
    if (!WaitUntil([&] { return count() > before; }, std::chrono::seconds(20)))
      return "not answered";
    const std::string log = installed_.Log();
    const size_t at = log.rfind(said) + said.size();
    return log.substr(at, log.find('\n', at) - at);
  }

  // The demo user with a first diary entry, so the main page has one to show.
  WebStandin standin_{WebStandin::Options{true, {"--demo-blog"}}};
  InstalledHost installed_;
  ScopedEnv ui_{"OMBRIX_UI", std::nullopt};  // the windows, on this display
  ScopedEnv static_host_{"OMBRIX_STATIC_HOST", std::nullopt};
  ScopedEnv home_{"HOME", installed_.Scratch("state/home")};
  ScopedEnv lang_{"LANG", "en_US.UTF-8"};
  std::string out_;
  std::string panel_;
  std::unique_ptr<HostProcess> host_;
};

TEST_F(DesktopDisplayTest, KeyboardSignInHandsOverToTheMainWindowAndTheTrayMenuQuits) {
  std::unique_ptr<HostProcess> tray = StartTray();
  ASSERT_FALSE(panel_.empty());
  // New items wait for the user: a diary entry and a fan.
  standin_.Control("prompt", "account=demo&mirror=1&fans=1");

  host_ = installed_.Run();
  ASSERT_TRUE(host_->started());
  // The login window comes up centred and takes the keyboard.
  std::string login;
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto found = Windows("OBLoginWnd");
        if (!found.empty()) login = found.front();
        return !login.empty() &&
               Lines(Shell("xdotool getwindowfocus")) == std::vector<std::string>{login};
      },
      kStartUp))
      << host_->Stderr();
  EXPECT_FALSE(Shows("OBFrameWndCore")) << "the main window waits for the sign-in";
  EXPECT_FALSE(RunsWebEngine(host_->pid())) << "no web engine while the login window waits";
  EXPECT_FALSE(Shows("OBWndTray")) << "the tray's own window is never shown";
  EXPECT_TRUE(installed_.LogHas("UI: windows on the gtk backend"));
  Geometry g = GeometryOf(login);
  Geometry screen = GeometryOf(Lines(Shell("xdotool search --maxdepth 0 --name ''")).at(0));
  EXPECT_NEAR(g.x + g.width / 2, screen.width / 2, 2);
  EXPECT_NEAR(g.y + g.height / 2, screen.height / 2, 2);
  ASSERT_TRUE(ShootSettled(login, "login-window.png"));
  // The tray and the login window show the client's signed-out icon.
  const std::string signed_out_tray = Pixels(panel_);
  ASSERT_FALSE(signed_out_tray.empty());
  Shell("import -window " + panel_ + " '" + out_ + "/tray-signed-out.png'");
  const std::string login_icon = WindowIcon(login);
  EXPECT_FALSE(login_icon.empty()) << "the login window has no icon of its own";

  EXPECT_FALSE(WindowManagerMaySize(login)) << "the login window's layout has one size";

  // A user types the account, moves on with Tab, types a wrong password
  // and presses Enter, holding it a moment (until a box is up, at most a
  // second) before letting go. The message stays until it is answered.
  Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoAccount);
  Shell("xdotool key Tab");
  Shell("xdotool type --delay 30 not-the-password");
  Shell("xdotool keydown Return");
  WaitUntil([&] { return Shows("OBWarningDialog"); }, std::chrono::seconds(1));
  Shell("xdotool keyup Return");
  const std::string warning = WaitForWindow("OBWarningDialog", std::chrono::seconds(10));
  EXPECT_FALSE(warning.empty()) << "the wrong password's message went with the key";
  if (!warning.empty()) {
    EXPECT_TRUE(ShootSettled(warning, "wrong-password.png"));
    EXPECT_TRUE(Shows("OBWarningDialog")) << "the message went before it could be read";
    EXPECT_FALSE(WindowManagerMaySize(warning));
    Shell("xdotool key Return");
    EXPECT_TRUE(WaitUntil([&] { return !Shows("OBWarningDialog"); })) << "Enter answers it";
  }
  // Back in the login window, the right password.
  ASSERT_TRUE(WaitUntil(
      [&] { return Lines(Shell("xdotool getwindowfocus")) == std::vector<std::string>{login}; }));
  Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoPassword);
  Shell("xdotool key Return");

  ASSERT_TRUE(standin_.WaitForRequests("UserLogin", 2, kSignIn)) << host_->Stderr();
  EXPECT_EQ(standin_.RequestsFor("UserLogin").at(0).Param("Password"), "not-the-password");
  auto request = standin_.RequestsFor("UserLogin").at(1);
  EXPECT_EQ(request.Param("Account"), WebStandin::kDemoAccount);
  EXPECT_EQ(request.Param("Password"), WebStandin::kDemoPassword);
  // The main window replaces the login window.
  std::string frame;
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto found = Windows("OBFrameWndCore");
        if (!found.empty()) frame = found.front();
        return !frame.empty() && !Shows("OBLoginWnd");
      },
      kSignIn));
  EXPECT_TRUE(WaitUntil(
      [&] { return installed_.LogHas("UI: signed in (account), the main window takes over"); }));
  // Signed in: the tray's picture changes, and the main window's icon is
  // not the signed-out one.
  EXPECT_TRUE(WaitUntil([&] { return Pixels(panel_) != signed_out_tray; }))
      << "the tray icon looks the same signed in and signed out";
  Shell("import -window " + panel_ + " '" + out_ + "/tray-signed-in.png'");
  const std::string frame_icon = WindowIcon(frame);
  EXPECT_FALSE(frame_icon.empty());
  EXPECT_NE(frame_icon, login_icon);
  // All of it on the screen, and the page shows the user's diary, which
  // it reads from the service through the client.
  g = GeometryOf(frame);
  EXPECT_GE(g.x, 0);
  EXPECT_GE(g.y, 0);
  EXPECT_LE(g.x + g.width, screen.width);
  EXPECT_LE(g.y + g.height, screen.height);
  ASSERT_TRUE(standin_.WaitForRequests("GetUserBlogList", 1, kSignIn));
  EXPECT_TRUE(RunsWebEngine(host_->pid()));
  EXPECT_EQ(standin_.RequestsFor("GetUserBlogList").at(0).path, "/ClientInterface.axd");
  ASSERT_TRUE(ShootSettled(frame, "main-window.png"));

  // Resting on the tray icon shows the new items beside the icon, not
  // over it, so the icon's menu is still a right click away.
  const Geometry icon = GeometryOf(panel_);
  Shell("xdotool mousemove " + std::to_string(icon.x + icon.width / 2) + " " +
        std::to_string(icon.y + icon.height / 2) + " mousemove " +
        std::to_string(icon.x + icon.width / 2 + 1) + " " +
        std::to_string(icon.y + icon.height / 2));
  const std::string prompt = WaitForWindow("OBPromptDialog");
  EXPECT_FALSE(prompt.empty()) << "no new items shown on the tray icon";
  if (!prompt.empty()) {
    ASSERT_TRUE(ShootSettled("root", "tray-new-items.png"));
    const Geometry p = GeometryOf(prompt);
    const bool over_icon = p.x < icon.x + icon.width && icon.x < p.x + p.width &&
                           p.y < icon.y + icon.height && icon.y < p.y + p.height;
    EXPECT_FALSE(over_icon) << "the new items cover the tray icon: " << p.x << "," << p.y << " "
                            << p.width << "x" << p.height << " over " << icon.x << "," << icon.y
                            << " " << icon.width << "x" << icon.height;
  }
  std::string icon_menu = OpenTrayMenu();
  EXPECT_FALSE(icon_menu.empty()) << "the right click did not reach the icon";
  if (!icon_menu.empty()) Shell("xdotool key Escape");
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<std::string> shown = Windows("OBHost.exe");
    return std::find(shown.begin(), shown.end(), icon_menu) == shown.end();
  })) << "the menu stayed";

  // A long post wraps and scrolls inside its box: the "#" button and the
  // toolbar below it look as before, and so once the text is cut back.
  const Box topic = ControlBox(L"obskin.xml", L"topicbtn");
  Box toolbar = ControlBox(L"obskin.xml", L"menubtn");
  toolbar.right = ControlBox(L"obskin.xml", L"feedbackbtn").right;
  const std::string topic_before = PixelsOf(frame, topic);
  const std::string toolbar_before = PixelsOf(frame, toolbar);
  ClickControl(frame, L"obskin.xml", L"txtrich");
  std::string post;
  while (post.size() < 150) post += "a long post about the evening game ";
  Shell("xdotool type --delay 10 '" + post.substr(0, 150) + "'");
  ASSERT_TRUE(ShootSettled(frame, "main-window-long-post.png"));
  EXPECT_TRUE(PixelsOf(frame, topic) == topic_before) << "the post spilt over the # button";
  EXPECT_TRUE(PixelsOf(frame, toolbar) == toolbar_before) << "the post spilt over the toolbar";
  EXPECT_EQ(GeometryOf(frame).height, g.height);
  Shell("xdotool key ctrl+a BackSpace");
  EXPECT_TRUE(WaitUntil([&] {
    return PixelsOf(frame, topic) == topic_before && PixelsOf(frame, toolbar) == toolbar_before;
  })) << "the cut-back post left its spill";

  // Its size is its layout's: neither a resize nor a maximise asked of the
  // window manager changes it. A move asked after them is done once they
  // are, as the manager answers in order.
  EXPECT_FALSE(WindowManagerMaySize(frame));
  Shell("xdotool windowsize " + frame + " 500 900");
  EXPECT_TRUE(ombrix::test::AskWindowManagerToMaximize(frame));
  Shell("xdotool windowmove " + frame + " " + std::to_string(g.x + 7) + " " +
        std::to_string(g.y + 5));
  EXPECT_TRUE(WaitUntil([&] {
    const Geometry now = GeometryOf(frame);
    return now.x == g.x + 7 && now.y == g.y + 5;
  })) << "the move after the resize was not done";
  const Geometry asked = GeometryOf(frame);
  EXPECT_EQ(asked.width, g.width);
  EXPECT_EQ(asked.height, g.height);
  ASSERT_TRUE(ShootSettled(frame, "main-window-asked-to-resize.png"));

  // Hidden, it comes back with one click on the tray icon, and with a
  // double click (which shows it, not shows and hides it).
  EXPECT_EQ(CloseThroughWindowManager(frame, "OBFrameWndCore"), "hidden");
  ClickTrayIcon(1);
  frame = WaitForWindow("OBFrameWndCore", std::chrono::seconds(10));
  EXPECT_FALSE(frame.empty()) << "one click on the tray icon did nothing";
  if (frame.empty()) ClickTrayIcon(1, 2);
  frame = WaitForWindow("OBFrameWndCore");
  ASSERT_FALSE(frame.empty());
  EXPECT_EQ(CloseThroughWindowManager(frame, "OBFrameWndCore"), "hidden");
  ClickTrayIcon(1, 2);
  frame = WaitForWindow("OBFrameWndCore");
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(ShootSettled(frame, "main-window-from-tray.png"));
  EXPECT_TRUE(Shows("OBFrameWndCore")) << "the double click hid it again";

  // A right click on the tray icon opens the menu; its last entry quits.
  std::string menu = OpenTrayMenu();
  ASSERT_FALSE(menu.empty()) << "no tray menu";
  ASSERT_TRUE(ShootSettled("root", "tray-menu.png"));
  Geometry m = GeometryOf(menu);
  Shell("xdotool mousemove " + std::to_string(m.x + m.width / 2) + " " +
        std::to_string(m.y + m.height - 14));
  Shell("xdotool click 1");
  EXPECT_EQ(host_->WaitForExit(std::chrono::seconds(30)), 0) << host_->Stderr();
  EXPECT_TRUE(installed_.LogHas("[OBHost.exe]2.3.109.05 exit"));
  for (const char* name : {"login-window.png", "main-window.png", "tray-menu.png"})
    EXPECT_GT(fs::file_size(out_ + "/" + name), 1000u) << name;
  tray->Signal(SIGTERM);
  tray->WaitForExit(std::chrono::seconds(10));
}

// The window manager's close on every kind of window the user can reach:
// the client runs on, and each window does what it should with it (the
// login and main windows and the windows that are only looked at hide,
// the settings and the profile close as Cancel, the boxes that wait for
// an answer stay, the feedback keeps its draft). The login window, shown
// again from the tray or after a sign-out, has the keyboard in the right
// field. Only the tray's Quit ends the client.
TEST_F(DesktopDisplayTest, TheWindowManagersCloseIsEachWindowsOwnAndOnlyQuitEndsTheClient) {
  std::unique_ptr<HostProcess> tray = StartTray();
  ASSERT_FALSE(panel_.empty());
  host_ = installed_.Run();
  ASSERT_TRUE(host_->started());
  std::string login = WaitForWindow("OBLoginWnd", kStartUp);
  ASSERT_FALSE(login.empty()) << host_->Stderr();
  auto alive = [&] { return !host_->HasExited(); };

  // The login window hides; the tray's menu brings it back ("显示翎岚",
  // the first entry that can be chosen while signed out), the account box
  // taking the keys.
  EXPECT_EQ(CloseThroughWindowManager(login, "OBLoginWnd"), "hidden");
  EXPECT_TRUE(WaitUntil([&] { return !Shows("OBLoginWnd"); }));
  ASSERT_TRUE(alive());
  ASSERT_FALSE(OpenTrayMenu().empty()) << "no tray menu";
  Shell("xdotool key Down Return");
  login = WaitForWindow("OBLoginWnd");
  ASSERT_FALSE(login.empty()) << "the tray's menu shows the login window";
  ASSERT_TRUE(WaitUntil(
      [&] { return Lines(Shell("xdotool getwindowfocus")) == std::vector<std::string>{login}; }));
  Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoAccount);
  Shell("xdotool key Tab");
  Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoPassword);
  Shell("xdotool key Return");
  ASSERT_TRUE(standin_.WaitForRequests("UserLogin", 1, kSignIn)) << "the typed keys went nowhere";
  EXPECT_EQ(standin_.RequestsFor("UserLogin").at(0).Param("Account"), WebStandin::kDemoAccount);
  std::string frame = WaitForWindow("OBFrameWndCore", kSignIn);
  ASSERT_FALSE(frame.empty());
  ASSERT_TRUE(ShootSettled(frame, "wm-main-window.png"));

  // The main window hides and comes back from the tray.
  EXPECT_EQ(CloseThroughWindowManager(frame, "OBFrameWndCore"), "hidden");
  ASSERT_TRUE(alive());
  ClickTrayIcon(1, 2);
  frame = WaitForWindow("OBFrameWndCore");
  ASSERT_FALSE(frame.empty());

  // Settings close as Cancel and leave the main window usable: they open
  // again from it.
  std::string settings = OpenBy(frame, L"obskin.xml", L"confbtn", "OBSysConfigure");
  ASSERT_FALSE(settings.empty());
  ASSERT_TRUE(ShootSettled(settings, "wm-settings.png"));
  EXPECT_EQ(CloseThroughWindowManager(settings, "OBSysConfigure"), "hidden");
  settings = OpenBy(frame, L"obskin.xml", L"confbtn", "OBSysConfigure");
  EXPECT_FALSE(settings.empty()) << "the main window was left disabled";
  if (!settings.empty()) {
    EXPECT_EQ(CloseThroughWindowManager(settings, "OBSysConfigure"), "hidden");
  }

  // On the hot-key page a shot interval is typed, with its decimal, and OK
  // keeps it: in the game's file and in the field the next time.
  auto manyshot_interval = [&] {
    const std::string game = ombrix::test::ReadFile(installed_.Path("games/other.xml"));
    const size_t at = game.find("<interval>", game.find("<manyshot"));
    return at == std::string::npos ? std::string()
                                   : game.substr(at + 10, game.find('<', at + 10) - at - 10);
  };
  for (const char* typed : {"0.5", "1.5"}) {
    settings = OpenBy(frame, L"obskin.xml", L"confbtn", "OBSysConfigure");
    ASSERT_FALSE(settings.empty());
    EXPECT_FALSE(WindowManagerMaySize(settings));
    ClickControl(settings, L"configuration_dialog.xml", L"accelSetBtn");
    ClickControl(settings, L"configuration_dialog.xml", L"intervalEdit", L"accelSetContainer");
    Shell(std::string("xdotool key ctrl+a type --delay 60 ") + typed);
    ASSERT_TRUE(ShootSettled(settings, std::string("wm-settings-interval-") + typed + ".png"));
    ClickControl(settings, L"configuration_dialog.xml", L"OKBtn");
    EXPECT_TRUE(WaitUntil([&] { return !Shows("OBSysConfigure"); })) << "OK closes it";
    EXPECT_TRUE(WaitUntil([&] { return manyshot_interval() == typed; }))
        << "typed " << typed << ", kept " << manyshot_interval();
  }

  // The menu goes; the about box, the exit question and the warning over
  // an untouched topic wait for an answer.
  std::string menu = OpenBy(frame, L"obskin.xml", L"menubtn", "OBContextMenu");
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(CloseThroughWindowManager(menu, "OBContextMenu"), "hidden");
  menu = OpenBy(frame, L"obskin.xml", L"menubtn", "OBContextMenu");
  ASSERT_FALSE(menu.empty());
  ExpectStaysUntilAnswered(OpenBy(menu, L"context_menu.xml", L"aboutBtn", "OBAboutDialog"),
                           "OBAboutDialog", L"about_dialog.xml", L"confirmbtn", "wm-about.png");
  menu = OpenBy(frame, L"obskin.xml", L"menubtn", "OBContextMenu");
  ASSERT_FALSE(menu.empty());
  ExpectStaysUntilAnswered(OpenBy(menu, L"context_menu.xml", L"exitBtn", "OBYesNoDialog"),
                           "OBYesNoDialog", L"yesno_dialog.xml", L"denybtn",
                           "wm-exit-question.png");
  EXPECT_TRUE(alive()) << "closing the exit question is no yes";
  ClickControl(frame, L"obskin.xml", L"topicbtn");
  ExpectStaysUntilAnswered(OpenBy(frame, L"obskin.xml", L"commitbtn", "OBWarningDialog"),
                           "OBWarningDialog", L"warning_dialog.xml", L"confirmbtn",
                           "wm-warning.png");

  // The feedback form stays with its draft, which is then sent whole.
  std::string feedback = OpenBy(frame, L"obskin.xml", L"feedbackbtn", "OBFeedDialog");
  ASSERT_FALSE(feedback.empty());
  ClickControl(feedback, L"feed_dialog.xml", L"feedlist");
  // A long draft (400 characters, well within the form's 1000) wraps and
  // scrolls in its box; the form keeps its size, all of it drawn, and its
  // button in reach.
  const Geometry form = GeometryOf(feedback);
  const Box below = ControlBox(L"feed_dialog.xml", L"topicnum");
  const std::string below_before = PixelsOf(feedback, below);
  std::string draft = "half written feedback 123";
  for (int n = 1; draft.size() < 400; ++n)
    draft += " Thought " + std::to_string(n) + ": the album and the shots work well.";
  draft.resize(400);
  Shell("xdotool type --delay 8 '" + draft + "'");
  EXPECT_EQ(CloseThroughWindowManager(feedback, "OBFeedDialog"), "still shown");
  ASSERT_TRUE(ShootSettled(feedback, "wm-feedback.png"));
  EXPECT_EQ(GeometryOf(feedback).height, form.height) << "the form grew with its text";
  EXPECT_TRUE(PixelsOf(feedback, below) == below_before) << "the draft spilt out of its box";
  EXPECT_FALSE(WindowManagerMaySize(feedback));
  ClickControl(feedback, L"feed_dialog.xml", L"confirmbtn");
  ASSERT_TRUE(standin_.WaitForRequests("RecommendedAdd", 1, kSignIn)) << "the form was gone";
  EXPECT_EQ(standin_.RequestsFor("RecommendedAdd").at(0).Param("Content"), draft);

  // The profile's province list opens right under its field on a click;
  // a second click picks a province, whose first city follows.
  std::string profile = OpenBy(frame, L"obskin.xml", L"userbtn", "OBSysConfigure");
  ASSERT_FALSE(profile.empty());
  ASSERT_TRUE(ShootSettled(profile, "wm-profile.png"));
  const Geometry at = GeometryOf(profile);
  const Box field = ControlBox(L"OBUserInfoDialog.xml", L"province_combo");
  ClickControl(profile, L"OBUserInfoDialog.xml", L"province_combo");
  Geometry list;
  ASSERT_TRUE(WaitUntil([&] {
    for (const std::string& w : Lines(Shell("xdotool search --onlyvisible --pid " +
                                            std::to_string(host_->pid()) + " --name ''"))) {
      const Geometry g = GeometryOf(w);
      if (g.y == at.y + field.bottom && g.x == at.x + field.left) list = g;
    }
    return list.height > 0;
  })) << "no list right under the field";
  EXPECT_EQ(list.width, field.right - field.left);
  const std::string screen = Shell("xdotool getdisplaygeometry");  // "width height"
  EXPECT_LE(list.y + list.height, std::atoi(screen.substr(screen.find(' ') + 1).c_str()));
  Shell("import -window root -crop " + std::to_string(list.width + 40) + "x" +
        std::to_string(list.height + 60) + "+" + std::to_string(list.x - 20) + "+" +
        std::to_string(list.y - 40) + " '" + out_ + "/wm-profile-provinces.png'");
  const int row = (list.height - 2) / 12;  // twelve rows in view
  Shell("xdotool mousemove " + std::to_string(list.x + list.width / 2) + " " +
        std::to_string(list.y + 1 + row * 2 + row / 2) + " click 1");
  ClickControl(profile, L"OBUserInfoDialog.xml", L"ok_button");
  ASSERT_TRUE(standin_.WaitForRequests("UpdateUserInfo", 1, kSignIn))
      << "the pick did not change the profile";
  EXPECT_EQ(standin_.RequestsFor("UpdateUserInfo").at(0).Param("Province"), "上海");
  EXPECT_EQ(standin_.RequestsFor("UpdateUserInfo").at(0).Param("City"), "黄浦");
  EXPECT_TRUE(WaitUntil([&] { return !Shows("OBSysConfigure"); })) << "OK closes it once saved";

  // The profile closes as Cancel; the picker and the album hide.
  profile = OpenBy(frame, L"obskin.xml", L"userbtn", "OBSysConfigure");
  ASSERT_FALSE(profile.empty());
  EXPECT_EQ(CloseThroughWindowManager(profile, "OBSysConfigure"), "hidden");
  std::string picker = OpenBy(frame, L"obskin.xml", L"insertpicbtn", "COBPicWnd");
  ASSERT_FALSE(picker.empty());
  ASSERT_TRUE(ShootSettled(picker, "wm-picker.png"));
  EXPECT_EQ(CloseThroughWindowManager(picker, "COBPicWnd"), "hidden");
  std::string album = OpenBy(frame, L"obskin.xml", L"picbtn", "COBAlbumWnd");
  ASSERT_FALSE(album.empty()) << "the picker's close gave the album's opener back";
  EXPECT_EQ(CloseThroughWindowManager(album, "COBAlbumWnd"), "hidden");
  ASSERT_TRUE(alive());

  // After a sign-out the login window takes the keys in the password box
  // (the account is remembered).
  menu = OpenBy(frame, L"obskin.xml", L"menubtn", "OBContextMenu");
  ASSERT_FALSE(menu.empty());
  std::string question = OpenBy(menu, L"context_menu.xml", L"changeUserBtn", "OBYesNoDialog");
  ASSERT_FALSE(question.empty());
  ClickControl(question, L"yesno_dialog.xml", L"confirmbtn");
  login = WaitForWindow("OBLoginWnd");
  ASSERT_FALSE(login.empty());
  ASSERT_TRUE(WaitUntil(
      [&] { return Lines(Shell("xdotool getwindowfocus")) == std::vector<std::string>{login}; }));
  ASSERT_TRUE(ShootSettled(login, "wm-login-again.png"));
  Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoPassword);
  Shell("xdotool key Return");
  ASSERT_TRUE(standin_.WaitForRequests("UserLogin", 2, kSignIn))
      << "the keys went nowhere after the sign-out";
  EXPECT_EQ(standin_.RequestsFor("UserLogin").at(1).Param("Password"), WebStandin::kDemoPassword);
  ASSERT_FALSE(WaitForWindow("OBFrameWndCore", kSignIn).empty());

  // Only Quit ends it.
  EXPECT_TRUE(alive());
  const std::string tray_menu = OpenTrayMenu();
  ASSERT_FALSE(tray_menu.empty()) << "no tray menu";
  Geometry m = GeometryOf(tray_menu);
  Shell("xdotool mousemove " + std::to_string(m.x + m.width / 2) + " " +
        std::to_string(m.y + m.height - 14) + " click 1");
  EXPECT_EQ(host_->WaitForExit(std::chrono::seconds(30)), 0) << host_->Stderr();
  tray->Signal(SIGTERM);
  tray->WaitForExit(std::chrono::seconds(10));
}

TEST_F(DesktopDisplayTest, ASecondStartSaysSoInABoxThatWaitsForTheUser) {
  host_ = installed_.Run();
  ASSERT_TRUE(host_->started());
  ASSERT_TRUE(WaitUntil([&] { return Shows("OBLoginWnd"); }, kStartUp)) << host_->Stderr();

  auto second = installed_.Run();
  ASSERT_TRUE(second->started());
  std::string box;
  ASSERT_TRUE(WaitUntil(
      [&] {
        auto found = Windows("OBHost.exe", second.get());
        if (!found.empty()) box = found.front();
        return !box.empty();
      },
      kStartUp))
      << second->Stderr();
  EXPECT_EQ(Lines(Shell("xdotool getwindowname " + box)), std::vector<std::string>{"Tip"});
  ASSERT_TRUE(ShootSettled(box, "second-start.png"));
  // The box waits for the user; the second client ends only once it is
  // dismissed, and the first goes on.
  EXPECT_FALSE(second->HasExited());
  Shell("xdotool windowfocus --sync " + box + " key Return");
  EXPECT_EQ(second->WaitForExit(std::chrono::seconds(30)), 255);
  EXPECT_TRUE(installed_.LogHas("MessageBox[Tip]Ombrix is running"));
  EXPECT_FALSE(host_->HasExited());
  EXPECT_TRUE(Shows("OBLoginWnd"));
  ASSERT_TRUE(host_->Signal(SIGTERM));
  EXPECT_EQ(host_->WaitForExit(std::chrono::seconds(30)), 0) << host_->Stderr();
}

}  // namespace

namespace {

// A window's pixels, 8 bits a colour.
struct Picture {
  static constexpr int kLinkInk = -1;  // a link's text: blue-green, however blended
  int width = 0, height = 0;
  std::string rgb;
  bool Is(int x, int y, int colour) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return false;
    const auto* px = reinterpret_cast<const unsigned char*>(rgb.data()) + (y * width + x) * 3;
    if (colour == kLinkInk) return px[2] - px[0] >= 45 && px[1] - px[0] >= 30;
    for (int c = 0; c < 3; ++c)
      if (std::abs(px[c] - ((colour >> (16 - 8 * c)) & 0xFF)) > 12) return false;
    return true;
  }
};

// The main window's pages, looked at as a user looks at them: by the
// colours of their links, fields and banners.
class DesktopPagesTest : public DesktopDisplayTest {
 protected:
  static constexpr int kLink = Picture::kLinkInk, kTools = 0x2E7D9A, kField = 0x9FB6C2,
                       kBanner = 0xFFF8E1, kBar = 0xE8F1F5;

  // The demo user signed in by the keyboard: the main window, its diary read.
  std::string SignIn() {
    host_ = installed_.Run();
    const std::string login = WaitForWindow("OBLoginWnd", kStartUp);
    if (login.empty() || !WaitUntil([&] {
          return Lines(Shell("xdotool getwindowfocus")) == std::vector<std::string>{login};
        }))
      return "";
    Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoAccount +
          " && xdotool key Tab");
    Shell(std::string("xdotool type --delay 30 ") + WebStandin::kDemoPassword +
          " && xdotool key Return");
    const std::string frame = WaitForWindow("OBFrameWndCore", kSignIn);
    return standin_.WaitForRequests("GetUserBlogList", 1, kSignIn) ? frame : "";
  }
  Picture Shot(const std::string& window) const {
    const std::string ppm = out_ + "/pixels8.ppm";
    fs::remove(ppm);
    Shell("import -window " + window + " -depth 8 'ppm:" + ppm + "'");
    Picture p;
    std::istringstream in(ombrix::test::ReadFile(ppm));
    std::string word;
    in >> word >> p.width >> p.height >> word;
    in.get();
    p.rgb.assign(std::istreambuf_iterator<char>(in), {});
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    return p;
  }
  // The topmost, then leftmost, start of `run` points of `colour` in a row
  // of `box` (a field's border is a long run, a link's stroke a short one).
  Spot Find(const std::string& window, Box box, int colour, int run = 1) const {
    const Picture p = Shot(window);
    for (int y = box.top; y < box.bottom; ++y)
      for (int x = box.left, n = 0; x < box.right; ++x)
        if ((n = p.Is(x, y, colour) ? n + 1 : 0) == run) return Spot{x - run + 1, y};
    return Spot{};
  }
  // The links of a row: runs of columns of `box` with link ink, left to right.
  std::vector<Box> Links(const std::string& window, Box box) const {
    const Picture p = Shot(window);
    std::vector<Box> runs;
    for (int x = box.left; x < box.right; ++x)
      for (int y = box.top; y < box.bottom; ++y) {
        if (!p.Is(x, y, kLink)) continue;
        if (runs.empty() || x - runs.back().right > 5) runs.push_back(Box{x, y, x, y});
        runs.back().right = x;
        break;
      }
    return runs;
  }
  int BannerRows(const std::string& window, Box view) const {
    const Picture p = Shot(window);
    int rows = 0;
    for (int y = view.top; y < view.bottom; ++y) rows += p.Is(view.left + 14, y, kBanner);
    return rows;
  }
  void Click(const std::string& window, Spot at, const std::string& how = " click 1") {
    const Geometry g = GeometryOf(window);
    Shell("xdotool mousemove " + std::to_string(g.x + at.x) + " " + std::to_string(g.y + at.y) +
          how);
  }
  // A tool tip on the screen: a small window of the client's.
  bool TipShown() const {
    for (const std::string& w : Lines(Shell("xdotool search --onlyvisible --pid " +
                                            std::to_string(host_->pid()) + " --name ''"))) {
      const Geometry g = GeometryOf(w);
      if (g.width > 5 && g.height < 40) return true;
    }
    return false;
  }
};

// The main window's pages as the user meets them: the hot-key page shows
// and saves whether timed shots are on; a click on the search icon leaves
// no tip; the search view leaves the caption and takes the keys typed into
// its field; the user's own card is as tall as what it shows and offers no
// following; the events page comes from the site with the user's name and
// counters and leads back; one that fails brings the diary back with a
// word, which leaves with the user.
TEST_F(DesktopPagesTest, TheMainWindowsPagesTakeTheKeysFitTheirPlaceAndLeadBack) {
  const std::string frame = SignIn();
  ASSERT_FALSE(frame.empty()) << (host_ ? host_->Stderr() : "");
  const Box view = ControlBox(L"obskin.xml", L"ie");
  ASSERT_TRUE(ShootSettled(frame, "pages-diary.png"));
  auto diary_reads = [&] { return standin_.RequestsFor("GetUserBlogList").size(); };

  // Timed shots are off, as the game is told; ticked and saved, they are on.
  const std::string keys = OpenBy(frame, L"obskin.xml", L"keybtn", "OBSysConfigure");
  ASSERT_FALSE(keys.empty());
  ASSERT_TRUE(ShootSettled(keys, "pages-hot-keys.png"));
  Click(keys, ControlCentre(L"configuration_dialog.xml", L"TimeShot", L"accelSetContainer"));
  ClickControl(keys, L"configuration_dialog.xml", L"OKBtn");
  const std::string game_file = installed_.Path("games/other.xml");
  EXPECT_TRUE(WaitUntil([&] {
    return ombrix::test::ReadFile(game_file).find("<timeshot enable=\"1\">") != std::string::npos;
  })) << ombrix::test::ReadFile(game_file);

  // A click right on arrival at the search icon: the tip that resting
  // there would bring stays away. The search view takes the head and the
  // editor's place, never the caption with its buttons.
  Click(frame, ControlCentre(L"obskin.xml", L"lookForbtn"));
  EXPECT_FALSE(WaitUntil([&] { return TipShown(); }, std::chrono::seconds(2))) << "a tip floats";
  ASSERT_TRUE(ShootSettled(frame, "pages-search.png"));
  const Box minimise = ControlBox(L"obskin.xml", L"minbtn");
  EXPECT_TRUE(Shot(frame).Is(minimise.left - 4, minimise.top, kTools)) << "the caption went";
  // The user clicks into the page's search field and types.
  const Spot field = Find(frame, view, kField, 60);
  ASSERT_GE(field.x, 0) << "no search field";
  Click(frame, Spot{field.x + 30, field.y + 8});
  Shell("xdotool type --delay 40 buddy && xdotool key Return");
  ASSERT_TRUE(standin_.WaitForRequests("SearchByNickAndProfile", 1, kSignIn)) << "no key arrived";
  EXPECT_EQ(standin_.RequestsFor("SearchByNickAndProfile").at(0).Param("Keyword"), "buddy");
  ASSERT_TRUE(ShootSettled(frame, "pages-search-found.png"));
  // The page sits right below the caption here, where the head was.
  const int page_top = ControlBox(L"obskin.xml", L"HeadPictureContainer").top;
  Click(frame, Find(frame, Box{view.left, page_top, view.left + 40, field.y}, kLink));  // 返回

  // The pointer on the diary's name: the card, as tall as the card it draws
  // (its frame ends 10 px above its bottom), with no following of oneself.
  const Spot name = Find(frame, Box{view.left, view.top + 30, view.left + 40, view.bottom}, kLink);
  Click(frame, Spot{name.x + 2, name.y + 3}, "");
  const std::string card = WaitForWindow("OBMiniUserInfo Class");
  ASSERT_FALSE(card.empty()) << "no card";
  ASSERT_TRUE(ShootSettled(card, "pages-card.png"));
  const Picture drawn = Shot(card);
  int frame_bottom = -1;
  for (int y = 0; y < drawn.height; ++y)
    if (drawn.Is(drawn.width / 2, y, kField)) frame_bottom = y;
  EXPECT_NEAR(frame_bottom, drawn.height - 11, 1) << drawn.height << " px high";
  const std::vector<Box> card_links = Links(card, Box{0, 0, drawn.width, drawn.height});
  ASSERT_FALSE(card_links.empty());
  EXPECT_LT(card_links.back().right - card_links.front().left, 30) << "one's own card: 关注";

  // The events page: the site's, with the name and counters row, and its
  // way back to the diary.
  ClickControl(frame, L"obskin.xml", L"eventbtn");
  ASSERT_TRUE(standin_.WaitForRequests("/Action/MiniIndex_other.aspx", 1, kSignIn));
  EXPECT_TRUE(WaitUntil([&] { return BannerRows(frame, view) == 0; })) << "the diary stayed";
  ASSERT_TRUE(ShootSettled(frame, "pages-events.png"));
  EXPECT_TRUE(Shot(frame).Is(view.left + 2, view.top + 2, kBar)) << "no name and counters row";
  const Box bar{view.left, view.top, view.right, view.top + 24};
  std::vector<Box> links = Links(frame, bar);
  ASSERT_FALSE(links.empty());
  size_t reads = diary_reads();
  Click(frame, Spot{links.back().right - 4, links.back().top + 4});
  ASSERT_TRUE(standin_.WaitForRequests("GetUserBlogList", reads + 1, kSignIn)) << "no way back";
  ASSERT_TRUE(ShootSettled(frame, "pages-diary-again.png"));
  const int banner_rows = BannerRows(frame, view);

  // One that cannot be had: the diary comes back by itself, saying so, and
  // signing out with the page's "退出" takes the word along.
  standin_.Fault("path=/Action/MiniIndex_other.aspx&mode=notfound");
  reads = diary_reads();
  ClickControl(frame, L"obskin.xml", L"eventbtn");
  ASSERT_TRUE(standin_.WaitForRequests("GetUserBlogList", reads + 1, kSignIn)) << "no way back";
  EXPECT_TRUE(WaitUntil([&] { return BannerRows(frame, view) > banner_rows; })) << "nothing said";
  ASSERT_TRUE(ShootSettled(frame, "pages-events-failed.png"));
  links = Links(frame, bar);  // 切换帐号 退出 关闭
  ASSERT_GE(links.size(), 2u);
  Click(frame, Spot{links[links.size() - 2].left + 4, links[links.size() - 2].top + 4});
  ASSERT_TRUE(standin_.WaitForRequests("UserLogout", 1, kSignIn));
  EXPECT_TRUE(WaitUntil([&] { return BannerRows(frame, view) == banner_rows; })) << "it stayed";
  ASSERT_TRUE(ShootSettled(frame, "pages-signed-out.png"));
  ASSERT_TRUE(host_->Signal(SIGTERM));
  EXPECT_EQ(host_->WaitForExit(std::chrono::seconds(30)), 0) << host_->Stderr();
}

}  // namespace
