// Long work off the interface thread: reading a file, aligning, saving. The
// window shows the progress the work reports and offers Cancel, and gets the
// result or the failure back on its own thread.
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

namespace krel::timing {

// What the work sees: where it has got to, and whether to stop.
class JobControl {
 public:
  void SetProgress(std::uint64_t done, std::uint64_t total) noexcept {
    permille_ = total == 0 ? 0 : static_cast<int>(done * 1000 / total);
  }
  void SetPercent(int percent) noexcept { permille_ = percent * 10; }
  bool Cancelled() const noexcept { return cancelled_; }
  // As a core reading takes its progress: false once cancelled.
  bool Continue(std::uint64_t done, std::uint64_t total) noexcept {
    SetProgress(done, total);
    return !Cancelled();
  }
  int Permille() const noexcept { return permille_; }
  void Cancel() noexcept { cancelled_ = true; }

 private:
  std::atomic<int> permille_{0};
  std::atomic<bool> cancelled_{false};
};

// Thrown by work that stops itself when cancelled, where it has no other way out.
struct JobCancelled {};

class BackgroundJob : public QObject {
  Q_OBJECT

 public:
  explicit BackgroundJob(QObject* parent = nullptr);
  ~BackgroundJob() override;  // cancels the work and waits for it

  // Runs work on a thread of its own. done then runs on this object's
  // thread, inside the failure guard, with the failure the work threw
  // (nullptr when none) and whether Cancel was asked for: work that was
  // already writing may have finished all the same. One job at a time.
  void Start(std::function<void(JobControl&)> work, std::function<void(std::exception_ptr, bool)> done);
  bool Running() const noexcept { return running_; }
  void Cancel();
  // Waits until the work has ended and its done has run, for tests and for
  // closing; and so for work that a done started, until none runs.
  void Wait();
  // Cancels the work and waits for it without running its done: for an
  // owner that is going away.
  void Abandon();

 signals:
  void progressed(int permille);
  void finished();

 private:
  void Finish();

  std::thread thread_;
  std::shared_ptr<JobControl> control_;
  std::function<void(std::exception_ptr, bool)> done_;
  std::exception_ptr failure_;
  std::atomic<bool> work_ended_{false};
  bool running_ = false;
  QTimer poll_;
};

}  // namespace krel::timing
