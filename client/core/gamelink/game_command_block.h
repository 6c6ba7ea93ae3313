#pragma once

#include <utility>

#include "client/core/event_chain.h"

// A group of game command handlers owned by the game link server: it
// registers its pipe handlers and event subscriptions when the server
// starts and drops its subscriptions when the server stops (the server
// removes every pipe handler itself). GUI thread only.
class GameCommandBlock {
 public:
  explicit GameCommandBlock(EventChain& chain) : chain_(chain) {}
  virtual ~GameCommandBlock() { UnsubscribeAll(); }
  GameCommandBlock(const GameCommandBlock&) = delete;
  GameCommandBlock& operator=(const GameCommandBlock&) = delete;

  virtual void Start() = 0;
  virtual void Stop() { UnsubscribeAll(); }

 protected:
  // Until Stop: `handler` takes the payload.
  template <typename Payload, typename Handler>
  void Subscribe(Handler handler) {
    subscriptions_.push_back(chain_.Subscribe<Payload>(std::move(handler)));
  }
  template <typename Owner, typename Class, typename Payload>
  void Subscribe(Owner* owner, void (Class::*method)(const Payload&)) {
    subscriptions_.push_back(chain_.Subscribe(owner, method));
  }
  void UnsubscribeAll() { subscriptions_.clear(); }
  EventChain& chain() { return chain_; }

 private:
  EventChain& chain_;
  EventSubscriptions subscriptions_;
};
