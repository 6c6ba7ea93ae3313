#pragma once

// What the tray's new-items prompt asks the main window to show; the
// values are the codes the main window's page knows them by.
enum class Remind {
  kDiaries = 1,
  kMentions = 2,
  kPrivateMessages = 3,
  kNewFans = 4,
};
