#include "client/core/event_chain.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "client/core/core_events.h"
#include "client/core/video_events.h"

namespace {

// A handler that records its name.
auto Named(std::vector<std::string>* calls, std::string name) {
  return [calls, name](const auto&) { calls->push_back(name); };
}

TEST(EventChainTest, HandlersRunInSubscriptionOrderAndOnlyForTheirPayload) {
  EventChain chain;
  std::vector<std::string> calls;
  EventSubscription first = chain.Subscribe<payload::SEVENT_GAME_DETACH>(Named(&calls, "first"));
  EventSubscription second = chain.Subscribe<payload::SEVENT_GAME_DETACH>(Named(&calls, "second"));
  EventSubscription other =
      chain.Subscribe<payload::SEVENT_USERINFO_REQUESTLOGIN>(Named(&calls, "other payload"));

  payload::SEVENT_GAME_DETACH detach(L"game", 7);
  chain.FireEvent(detach);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

  first.Reset();
  calls.clear();
  chain.FireEvent(detach);
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));

  calls.clear();
  chain.FireEvent(payload::SEVENT_KICKOUT(L"10.0.0.1", 1));  // no subscribers: nothing happens
  EXPECT_TRUE(calls.empty());
}

TEST(EventChainTest, HandlersGetThePayloadTheyWereFired) {
  EventChain chain;
  std::wstring game;
  int32_t connection = 0;
  EventSubscription subscription =
      chain.Subscribe<payload::SEVENT_GAME_DETACH>([&](const payload::SEVENT_GAME_DETACH& detach) {
        game = detach.game_name;
        connection = detach.connection;
      });
  chain.FireEvent(payload::SEVENT_GAME_DETACH(L"wuxia", 9));
  EXPECT_EQ(game, L"wuxia");
  EXPECT_EQ(connection, 9);
}

TEST(EventChainTest, FireUntilHandledStopsAtTheFirstHandlerThatTakesIt) {
  MessageEventChain chain;
  std::vector<int> called;
  using Message = payload::SEVENTCHAIN_MESSAGE;
  EventSubscriptions subscriptions;
  subscriptions.push_back(chain.Subscribe<Message>([&](const Message&) {
    called.push_back(1);
    return false;
  }));
  subscriptions.push_back(chain.Subscribe<Message>([&](const Message&) {
    called.push_back(2);
    return true;
  }));
  subscriptions.push_back(chain.Subscribe<Message>([&](const Message&) {
    called.push_back(3);
    return true;
  }));
  payload::SEVENTCHAIN_MESSAGE message(nullptr);
  EXPECT_TRUE(chain.FireEventUntilHandled(message));
  EXPECT_EQ(called, (std::vector<int>{1, 2}));

  MessageEventChain nobody_takes_it;
  EventSubscription declines =
      nobody_takes_it.Subscribe<Message>([](const Message&) { return false; });
  EXPECT_FALSE(nobody_takes_it.FireEventUntilHandled(message));
  MessageEventChain empty;
  EXPECT_FALSE(empty.FireEventUntilHandled(message));
}

TEST(EventChainTest, ASubscriptionEndsWithItsObjectAndNeverRemovesAnother) {
  EventChain chain;
  std::vector<std::string> calls;
  using Change = payload::SEVENT_CONFIG_CHANGE_SYSTEM;
  EventSubscription stale = chain.Subscribe<Change>(Named(&calls, "old"));
  EventSubscription moved = std::move(stale);
  stale.Reset();  // moved from: owns nothing
  EXPECT_EQ(chain.SubscriberCount<Change>(), 1u);
  moved.Reset();
  // The new entry may well reuse the old one's memory.
  EventSubscription fresh = chain.Subscribe<Change>(Named(&calls, "new"));
  moved.Reset();
  {
    EventSubscription scoped = chain.Subscribe<Change>(Named(&calls, "scoped"));
    EXPECT_EQ(chain.SubscriberCount<Change>(), 2u);
  }

  chain.FireEvent(Change(payload::kConfigFromSettingsDialog, 0));
  EXPECT_EQ(calls, (std::vector<std::string>{"new"}));
  EXPECT_EQ(chain.SubscriberCount<Change>(), 1u);
  // Assigning over a subscription ends the one it held.
  fresh = chain.Subscribe<Change>(Named(&calls, "replacement"));
  EXPECT_EQ(chain.SubscriberCount<Change>(), 1u);
}

TEST(EventChainTest, ASubscriptionMayOutliveItsChain) {
  std::vector<std::string> calls;
  EventSubscription survivor;
  {
    EventChain chain;
    survivor = chain.Subscribe<payload::SEVENT_GAME_DETACH>(Named(&calls, "gone"));
  }
  survivor.Reset();  // the chain is gone: nothing to do, nothing touched
  EXPECT_TRUE(calls.empty());
}

TEST(EventChainTest, UnsubscribingDuringAFireIsSafe) {
  EventChain chain;
  std::vector<std::string> calls;
  EventSubscription second;
  EventSubscription self;
  // The first handler removes itself and the one behind it.
  self = chain.Subscribe<payload::SEVENT_GAME_DETACH>([&](const payload::SEVENT_GAME_DETACH&) {
    calls.push_back("first");
    self.Reset();
    second.Reset();
  });
  second = chain.Subscribe<payload::SEVENT_GAME_DETACH>(Named(&calls, "second"));
  EventSubscription third = chain.Subscribe<payload::SEVENT_GAME_DETACH>(Named(&calls, "third"));

  payload::SEVENT_GAME_DETACH detach(L"game", 1);
  chain.FireEvent(detach);
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "third"}));
  calls.clear();
  chain.FireEvent(detach);
  EXPECT_EQ(calls, (std::vector<std::string>{"third"}));
}

TEST(EventChainTest, HandlersMayFireAndSubscribeOnTheSameChain) {
  EventChain chain;
  std::vector<std::string> calls;
  EventSubscriptions subscriptions;
  subscriptions.push_back(chain.Subscribe<payload::SEVENT_USERINFO_REQUESTLOGIN>([&](const auto&) {
    calls.push_back("request login");
    chain.FireEvent(payload::SEVENT_USERINFO_SETNICKNAME(L"game"));
    subscriptions.push_back(
        chain.Subscribe<payload::SEVENT_USERINFO_REQUESTLOGIN>(Named(&calls, "late")));
  }));
  subscriptions.push_back(
      chain.Subscribe<payload::SEVENT_USERINFO_SETNICKNAME>(Named(&calls, "nick name")));

  chain.FireEvent(payload::SEVENT_USERINFO_REQUESTLOGIN());
  // A handler added during a fire first runs on the next one.
  EXPECT_EQ(calls, (std::vector<std::string>{"request login", "nick name"}));
  calls.clear();
  chain.FireEvent(payload::SEVENT_USERINFO_SETNICKNAME(L"game"));
  EXPECT_EQ(calls, (std::vector<std::string>{"nick name"}));
}

TEST(EventChainTest, AHandlerWithoutTargetThrowsAndLeavesTheChainUsable) {
  EventChain chain;
  using Kickout = payload::SEVENT_KICKOUT;
  EventSubscription empty = chain.Subscribe<Kickout>(std::function<void(const Kickout&)>());
  Kickout kickout(L"10.0.0.1", 1);
  EXPECT_THROW(chain.FireEvent(kickout), std::bad_function_call);
  empty.Reset();
  int calls = 0;
  EventSubscription counted = chain.Subscribe<Kickout>([&](const Kickout&) { ++calls; });
  chain.FireEvent(kickout);
  EXPECT_EQ(calls, 1);
}

// The chain has no lock: a thread that is not the chain's own must post to
// it instead, and a test build stops at once when one does not.
TEST(EventChainDeathTest, AUseFromAnotherThreadAborts) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EventChain chain;
  EventSubscription bound = chain.Subscribe<payload::SEVENT_VIDEO_STREAM>([](const auto&) {});
  auto from_another_thread = [&](const std::function<void()>& use) {
    std::thread other(use);
    other.join();
  };
  EXPECT_DEBUG_DEATH(from_another_thread([&] {
                       chain.FireEvent(payload::SEVENT_VIDEO_STREAM(FromHandle{}, L"inv"));
                     }),
                     "FireEvent called off its thread");
  EXPECT_DEBUG_DEATH(from_another_thread([&] { bound.Reset(); }),
                     "Unsubscribe called off its thread");
  // The chain's own thread goes on using it.
  chain.FireEvent(payload::SEVENT_VIDEO_STREAM(FromHandle{}, L"inv"));
}

}  // namespace
