#pragma once

#include <algorithm>
#include <memory>
#include <vector>

namespace uilib {

// The registered observers of one kind (notifiers, message filters) of a
// paint manager, told in registration order. Each observer is in the list
// at most once; the list borrows them.
//
// An observer may add or remove observers, or free the list's owner, while
// it is being told: one removed during a walk is not told after its
// removal, one added during a walk waits for the next, and a list
// destroyed during a walk ends it. GUI thread only.
template <typename Observer>
class ObserverList {
 public:
  ObserverList() = default;
  ~ObserverList() { *alive_ = false; }
  ObserverList(const ObserverList&) = delete;
  ObserverList& operator=(const ObserverList&) = delete;

  // False for null or an observer already in the list.
  bool Add(Observer* observer) {
    if (observer == nullptr || Contains(observer)) return false;
    observers_.push_back(observer);
    return true;
  }

  // False when the observer is not in the list.
  bool Remove(Observer* observer) {
    auto it = std::find(observers_.begin(), observers_.end(), observer);
    if (it == observers_.end()) return false;
    observers_.erase(it);
    return true;
  }

  // Offers something to each observer in turn until `offer` returns true
  // (the observer took it). True when one took it, and when the list was
  // destroyed during the walk: its owner is gone, so the caller must do
  // nothing more with what was offered.
  template <typename Offer>
  bool OfferUntilTaken(Offer&& offer) {
    // The walk keeps its own copies: what runs below may change the list
    // or end it.
    const std::vector<Observer*> snapshot = observers_;
    const std::shared_ptr<bool> alive = alive_;
    for (Observer* observer : snapshot) {
      if (!Contains(observer)) continue;
      if (offer(observer)) return true;
      if (!*alive) return true;
    }
    return false;
  }

  // Tells every observer in turn.
  template <typename Tell>
  void TellAll(Tell&& tell) {
    OfferUntilTaken([&tell](Observer* observer) {
      tell(observer);
      return false;
    });
  }

 private:
  bool Contains(Observer* observer) const {
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
  }

  std::vector<Observer*> observers_;
  // Cleared by the destructor; a walk checks it before touching the list
  // again.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace uilib
