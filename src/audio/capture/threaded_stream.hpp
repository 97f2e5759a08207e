// An input stream whose samples come from a worker thread of its own: the play and pause flags,
// the wake-up and the orderly end that both input layers share. A derived stream starts the
// worker once it is fully built and stops it in its own destructor, before its members go.
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "src/audio/capture/audio_input.hpp"

namespace sorvel::audio {

class ThreadedInputStream : public InputStream {
 public:
  std::optional<InputError> play() override {
    {
      std::lock_guard lock(mutex_);
      playing_ = true;
    }
    wake_.notify_all();
    return std::nullopt;
  }
  std::optional<InputError> pause() override {
    std::lock_guard lock(mutex_);
    playing_ = false;
    return std::nullopt;
  }

 protected:
  // Runs with `lock` held on mutex_ until closing_ is set; it may unlock around slow work.
  virtual void run(std::unique_lock<std::mutex>& lock) = 0;

  void start_worker() {
    worker_ = std::thread([this] {
      std::unique_lock lock(mutex_);
      run(lock);
    });
  }
  void stop_worker() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  bool playing_ = false, closing_ = false;

 private:
  std::thread worker_;
};

}  // namespace sorvel::audio
