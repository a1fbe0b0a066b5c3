#pragma once
// A worker thread fed through a bounded queue, one stage of a pipeline: jobs run in the order
// pushed. The first exception a job throws is kept for the producer; the jobs after it are
// dropped, and pushing never blocks once the worker has failed.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace host {

template <class Job>
class WorkQueue {
 public:
  WorkQueue(size_t depth, std::function<void(Job&)> work) : depth_(depth), work_(std::move(work)) {
    thread_ = std::thread([this] { run(); });
  }
  // Drops the jobs not yet started and waits for the one running.
  ~WorkQueue() {
    {
      std::lock_guard lock(mutex_);
      jobs_.clear();
      closed_ = true;
      changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
  }
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Waits while the queue is full.
  void push(Job job) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return jobs_.size() < depth_ || failure_; });
    if (failure_) return;
    jobs_.push_back(std::move(job));
    changed_.notify_all();
  }
  // After the last push: waits until every job has run, then rethrows a job's exception.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
      changed_.notify_all();
    }
    thread_.join();
    rethrow_failure();
  }
  void rethrow_failure() {
    std::lock_guard lock(mutex_);
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void run() {
    for (;;) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !jobs_.empty() || closed_; });
      if (jobs_.empty()) return;
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      changed_.notify_all();
      lock.unlock();
      try {
        work_(job);
      } catch (...) {
        lock.lock();
        failure_ = std::current_exception();
        jobs_.clear();
        changed_.notify_all();
        return;
      }
    }
  }

  const size_t depth_;
  std::function<void(Job&)> work_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;
  bool closed_ = false;
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace host
