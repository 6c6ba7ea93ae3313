#pragma once

// Whether a page of the service's site, once asked for, came up. The
// site's pages tell the client when they have loaded; a view that has
// finished loading without that notice (an error page, "not found", a
// server that is down) or that is still loading after a while shows no
// site page, and the user is to be taken back. GUI thread only; the owner
// ticks it from a window timer while it watches.
class SitePageWatch {
 public:
  enum class Verdict { kIdle, kWaiting, kShown, kFailed };
  static constexpr int kTickMs = 250;
  // At most this long for the page to come up.
  static constexpr int kMaxTicks = 20000 / kTickMs;

  // A site page was asked for.
  void Start();
  // The view left for a page of our own: nothing to watch any more.
  void Stop() { watching_ = false; }
  // The site's page said it loaded.
  void Answered() { answered_ = true; }

  // One tick; `load_complete`: the view has finished its load. The watch
  // ends with kShown or kFailed.
  Verdict Tick(bool load_complete);

 private:
  bool watching_ = false;
  bool answered_ = false;
  int ticks_ = 0;
  int complete_ticks_ = 0;
};
