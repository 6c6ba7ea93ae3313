#include "client/ui/frame/site_page_watch.h"

void SitePageWatch::Start() {
  watching_ = true;
  answered_ = false;
  ticks_ = 0;
  complete_ticks_ = 0;
}

SitePageWatch::Verdict SitePageWatch::Tick(bool load_complete) {
  if (!watching_) return Verdict::kIdle;
  if (answered_) {
    watching_ = false;
    return Verdict::kShown;
  }
  // The page's notice may come just behind the end of its load: a load
  // counts as done without it only when it stays so for a second tick.
  complete_ticks_ = load_complete ? complete_ticks_ + 1 : 0;
  if (complete_ticks_ >= 2 || ++ticks_ >= kMaxTicks) {
    watching_ = false;
    return Verdict::kFailed;
  }
  return Verdict::kWaiting;
}
