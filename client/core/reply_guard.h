#pragma once

#include <memory>
#include <utility>

// Binds reply callbacks to the life of their requester: a callback bound
// through a guard runs only while the guard lives (and has not been reset
// since), so a reply for a closed window or a game that left is dropped
// instead of reaching an object that is gone. The requester holds the
// guard as a member, or one per thing that can go (a game connection).
//
// GUI thread only, as the replies are.
class ReplyGuard {
 public:
  ReplyGuard() = default;
  ReplyGuard(const ReplyGuard&) = delete;
  ReplyGuard& operator=(const ReplyGuard&) = delete;

  // `callback`, run only while this guard lives and until Reset.
  template <typename Callback>
  auto Bind(Callback callback) const {
    return [alive = std::weak_ptr<const Token>(token_),
            callback = std::move(callback)](auto&&... args) mutable {
      if (!alive.expired()) callback(std::forward<decltype(args)>(args)...);
    };
  }
  // Drops every callback bound so far; later ones run again.
  void Reset() { token_ = std::make_shared<const Token>(); }

 private:
  struct Token {};
  std::shared_ptr<const Token> token_ = std::make_shared<const Token>();
};
