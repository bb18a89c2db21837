// A job's thread, its progress polled from the interface thread.
#include "BackgroundJob.h"

#include <utility>

#include "FailureHandler.h"

namespace krel::timing {
namespace {

// How often the progress bar follows the work: smooth to the eye, and
// nothing the work pays for.
constexpr int kPollMilliseconds = 50;

}  // namespace

BackgroundJob::BackgroundJob(QObject* parent) : QObject(parent) {
  poll_.setInterval(kPollMilliseconds);
  connect(&poll_, &QTimer::timeout, this, [this] {
    if (!control_) return;
    emit progressed(control_->Permille());
    if (work_ended_) Finish();
  });
}

BackgroundJob::~BackgroundJob() {
  if (control_) control_->Cancel();
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::Start(std::function<void(JobControl&)> work, std::function<void(std::exception_ptr, bool)> done) {
  if (thread_.joinable()) thread_.join();
  control_ = std::make_shared<JobControl>();
  done_ = std::move(done);
  failure_ = nullptr;
  work_ended_ = false;
  running_ = true;
  thread_ = std::thread([this, control = control_, work = std::move(work)] {
    try {
      work(*control);
    } catch (const JobCancelled&) {
      control->Cancel();
    } catch (...) {
      failure_ = std::current_exception();
    }
    work_ended_ = true;
  });
  emit progressed(0);
  poll_.start();
}

void BackgroundJob::Cancel() {
  if (control_) control_->Cancel();
}

void BackgroundJob::Wait() {
  // A done may start the next work (a file told a video or not, then read).
  while (running_) {
    if (thread_.joinable()) thread_.join();
    Finish();
  }
  if (thread_.joinable()) thread_.join();
}

void BackgroundJob::Abandon() {
  done_ = {};
  Cancel();
  Wait();
}

void BackgroundJob::Finish() {
  poll_.stop();
  if (thread_.joinable()) thread_.join();
  running_ = false;
  const bool cancelled = control_ && control_->Cancelled();
  std::function<void(std::exception_ptr, bool)> done = std::exchange(done_, {});
  const std::exception_ptr failure = std::exchange(failure_, nullptr);
  emit finished();
  if (done) krel::ui::Guarded([&] { done(failure, cancelled); });
}

}  // namespace krel::timing
