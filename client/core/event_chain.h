#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "client/core/event_parameter.h"
#include "runtime/base/thread_checker.h"

// One subscription to an event chain; unsubscribes when it goes (or on
// Reset), so a subscriber that holds its subscriptions as members can never
// be called after its death. Movable, not copyable. A subscription that
// outlives its chain does nothing when it goes.
class EventSubscription {
 public:
  // What a chain offers its subscriptions.
  class Source {
   public:
    virtual void Unsubscribe(uint64_t handle) = 0;

   protected:
    ~Source() = default;
  };

  EventSubscription() = default;
  EventSubscription(std::weak_ptr<Source> source, uint64_t handle)
      : source_(std::move(source)), handle_(handle) {}
  ~EventSubscription() { Reset(); }
  EventSubscription(EventSubscription&& other) noexcept
      : source_(std::move(other.source_)), handle_(std::exchange(other.handle_, 0)) {}
  EventSubscription& operator=(EventSubscription&& other) noexcept {
    if (this != &other) {
      Reset();
      source_ = std::move(other.source_);
      handle_ = std::exchange(other.handle_, 0);
    }
    return *this;
  }
  EventSubscription(const EventSubscription&) = delete;
  EventSubscription& operator=(const EventSubscription&) = delete;

  // Unsubscribes now; safe twice.
  void Reset() {
    if (handle_ == 0) return;
    if (std::shared_ptr<Source> source = source_.lock()) source->Unsubscribe(handle_);
    source_.reset();
    handle_ = 0;
  }

 private:
  std::weak_ptr<Source> source_;
  uint64_t handle_ = 0;  // 0: none
};

// A subscriber's subscriptions, all ended together.
using EventSubscriptions = std::vector<EventSubscription>;

// A typed publish/subscribe hub: handlers subscribe to a payload type and
// take that payload; firing a payload runs, in subscription order, the
// handlers of its type. Firing is synchronous: it returns after every
// handler has run. A handler may fire, subscribe or unsubscribe on the same
// chain; a handler unsubscribed during a fire is not called afterwards, and
// one subscribed during a fire first runs on the next fire.
//
// Single-threaded, and so without a lock: the chain binds to the thread
// that first uses it (the GUI thread), and a fire, subscription or
// unsubscription from any other thread is a programming error, caught by
// an abort in a build with assertions (see brx::base::ThreadChecker).
// Other threads reach the chain's subscribers by posting to its thread.
//
// Subscriptions end with their EventSubscription; handles are never reused,
// so a stale subscription never removes another subscriber's handler.
template <typename Result>
class BasicEventChain {
 public:
  BasicEventChain() = default;
  BasicEventChain(const BasicEventChain&) = delete;
  BasicEventChain& operator=(const BasicEventChain&) = delete;

  // `handler` is called as Result(const Payload&).
  template <typename Payload, typename Handler>
  [[nodiscard]] EventSubscription Subscribe(Handler handler) {
    static_assert(std::is_invocable_r_v<Result, Handler&, const Payload&>,
                  "a handler takes the payload it subscribes to");
    return core_->Add(
        Key<Payload>(),
        [handler = std::move(handler)](const void* payload) mutable -> Result {
          return handler(*static_cast<const Payload*>(payload));
        },
        core_);
  }

  // `owner->method(payload)`; the payload's type is the method's parameter.
  template <typename Owner, typename Class, typename Payload>
  requires std::is_base_of_v<Class, Owner>
  [[nodiscard]] EventSubscription Subscribe(Owner* owner, Result (Class::*method)(const Payload&)) {
    return Subscribe<Payload>(
        [owner, method](const Payload& payload) -> Result { return (owner->*method)(payload); });
  }

  // Calls every handler of the payload's type in subscription order.
  template <typename Payload>
  void FireEvent(const Payload& payload) requires std::is_void_v<Result> {
    for (const auto& entry : core_->Snapshot(Key<Payload>()))
      if (entry->active) entry->handler(&payload);
  }

  // Stops at the first handler that returns true; false when none did.
  template <typename Payload>
  bool FireEventUntilHandled(const Payload& payload) requires std::is_same_v<Result, bool> {
    for (const auto& entry : core_->Snapshot(Key<Payload>()))
      if (entry->active && entry->handler(&payload)) return true;
    return false;
  }

  template <typename Payload>
  size_t SubscriberCount() const {
    return core_->Count(Key<Payload>());
  }

 private:
  template <typename Payload>
  static std::type_index Key() {
    // Fired through a base, a payload would reach nobody.
    static_assert(std::is_base_of_v<EventParameter, Payload> &&
                      !std::is_same_v<Payload, EventParameter> &&
                      !std::is_same_v<Payload, EVENT_DATA> &&
                      !std::is_same_v<Payload, EVENT_DATA_STRINGPARAM1>,
                  "payloads are fired and subscribed by their own type");
    return std::type_index(typeid(Payload));
  }

  struct Entry {
    uint64_t handle;
    std::function<Result(const void*)> handler;
    bool active;
  };
  using List = std::vector<std::shared_ptr<Entry>>;

  // Shared with the subscriptions, which hold it weakly.
  class Core : public EventSubscription::Source {
   public:
    EventSubscription Add(std::type_index key, std::function<Result(const void*)> handler,
                          const std::shared_ptr<Core>& self) {
      thread_.Check("EventChain", "Subscribe");
      const uint64_t handle = ++last_handle_;
      handlers_[key].push_back(std::make_shared<Entry>(Entry{handle, std::move(handler), true}));
      return EventSubscription(std::weak_ptr<EventSubscription::Source>(self), handle);
    }
    void Unsubscribe(uint64_t handle) override {
      thread_.Check("EventChain", "Unsubscribe");
      for (auto& [key, list] : handlers_) {
        for (auto it = list.begin(); it != list.end(); ++it) {
          if ((*it)->handle == handle) {
            (*it)->active = false;
            list.erase(it);
            return;
          }
        }
      }
    }
    // The handlers as they stand, so that changes made by a handler cannot
    // invalidate the walk.
    List Snapshot(std::type_index key) {
      thread_.Check("EventChain", "FireEvent");
      auto it = handlers_.find(key);
      return it == handlers_.end() ? List() : it->second;
    }
    size_t Count(std::type_index key) {
      thread_.Check("EventChain", "SubscriberCount");
      auto it = handlers_.find(key);
      return it == handlers_.end() ? 0 : it->second.size();
    }

   private:
    brx::base::ThreadChecker thread_;
    std::map<std::type_index, List> handlers_;
    uint64_t last_handle_ = 0;
  };

  const std::shared_ptr<Core> core_ = std::make_shared<Core>();
};

// The numbered chain: handlers return nothing.
using EventChain = BasicEventChain<void>;
// The window-message chain: handlers return true when they consumed the message.
using MessageEventChain = BasicEventChain<bool>;
