#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::media {

class Sound;

// The result of a sound load that finishes on a later frame. Handlers added after the result is known
// run at once; each handler runs once.
class SoundFuture : public std::enable_shared_from_this<SoundFuture> {
 public:
  using CompleteFn = std::function<void(const std::shared_ptr<Sound>&)>;
  using ErrorFn = std::function<void(const std::string&)>;

  std::shared_ptr<SoundFuture> onComplete(CompleteFn fn);
  std::shared_ptr<SoundFuture> onError(ErrorFn fn);

  bool isComplete() const { return state_ == State::Complete; }
  bool isError() const { return state_ == State::Error; }
  const std::shared_ptr<Sound>& value() const { return value_; }
  const std::string& error() const { return error_; }

  // Settle the future; only the first call counts.
  void complete(std::shared_ptr<Sound> sound);
  void fail(std::string message);

 private:
  enum class State { Pending, Complete, Error };
  State state_ = State::Pending;
  std::shared_ptr<Sound> value_;
  std::string error_;
  std::vector<CompleteFn> completeFns_;
  std::vector<ErrorFn> errorFns_;
};

}  // namespace platform::media
