/*
 * Settles once, to a sound or an error, and passes the result to the handlers kept until then. A
 * handler added after settling runs inside the call that adds it, or is dropped if it waits for
 * the other outcome.
 */
#include "platform/media/SoundFuture.hpp"

namespace platform::media {

std::shared_ptr<SoundFuture> SoundFuture::onComplete(CompleteFn fn) {
  auto self = shared_from_this();
  if (!fn) return self;
  if (state_ == State::Complete)
    fn(value_);
  else if (state_ == State::Pending)
    completeFns_.push_back(std::move(fn));
  return self;
}

std::shared_ptr<SoundFuture> SoundFuture::onError(ErrorFn fn) {
  auto self = shared_from_this();
  if (!fn) return self;
  if (state_ == State::Error)
    fn(error_);
  else if (state_ == State::Pending)
    errorFns_.push_back(std::move(fn));
  return self;
}

void SoundFuture::complete(std::shared_ptr<Sound> sound) {
  if (state_ != State::Pending) return;
  state_ = State::Complete;
  value_ = std::move(sound);
  // Moved out before the loop, so a handler may call back into this future without changing the
  // list being walked.
  auto fns = std::move(completeFns_);
  completeFns_.clear();
  errorFns_.clear();
  for (auto& fn : fns) fn(value_);
}

void SoundFuture::fail(std::string message) {
  if (state_ != State::Pending) return;
  state_ = State::Error;
  error_ = std::move(message);
  auto fns = std::move(errorFns_);
  errorFns_.clear();
  completeFns_.clear();
  for (auto& fn : fns) fn(error_);
}

}  // namespace platform::media
