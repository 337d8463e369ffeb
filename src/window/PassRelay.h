// PassRelay: the window's sink, on the pass's own thread. It gathers the
// lines the pass hands over and where the pass stands, and hands them to the
// window's thread in batches, at most once every kRepaintEvery (the pace at
// which the window repaints); the start comes first and the end last. Each
// hand-over goes into a queue under a mutex, and a queued call on the window
// wakes it to take what is there (TakeAll), so the data itself passes
// through the mutex and the window never waits for the pass. The pass never
// touches a control.
//
// It also chooses how many steps the pass takes between two reports: about
// one clock read a millisecond, however long a number takes.
#pragma once

#include <QObject>
#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "report/ReportLine.h"
#include "scan/PassResult.h"
#include "scan/PassSink.h"

namespace velk {

class PassRelay final : public PassSink {
 public:
  using Clock = std::chrono::steady_clock;
  // 25 repaints a second, still a live list and counter. Each batch puts
  // the lines since the last cut into List1 and the next batch's cut takes
  // them out again, so the toolkit's work grows with the batches: over
  // 1..2*10^10 on one core the window took 1.18x velk-scan's time at 15 ms,
  // 1.12x at 30 ms, 1.09x at this pace (bench/window_run.sh).
  static constexpr auto kRepaintEvery = std::chrono::milliseconds(40);

  // What one hand-over carries: the lines since the last one, oldest first,
  // and where the pass stood then (hasCurrent: it has stepped a number).
  // reports: after how many of the lines the pass made a progress report
  // (List1 selects its newest line again there after a cut).
  struct Line {
    std::string text;
    ReportDoubles figures;  // its seven columns, as the pass made them with the text
  };
  struct Batch {
    std::vector<Line> lines;
    std::vector<std::size_t> reports;
    bool hasCurrent = false;
    double counter = 0;
    std::string tail;
  };

  // What the window does with each, on its own thread. `started` and
  // `batch` may not come at all (a refused pass); `ended` comes once, last.
  struct Receivers {
    std::function<void(const PassStarted&)> started;
    std::function<void(Batch)> batch;
    std::function<void(const PassResult&)> ended;
    // Run on the pass's thread at each of its reports, with a call that
    // hands what the pass made over to the window at once (empty in the
    // program; tests hold the pass there at a number of their choice).
    std::function<void(double counter, const std::function<void()>& handOver)> atReport;
  };

  // window: the object whose thread takes the hand-overs; it outlives the
  // pass (its owner waits for the pass's thread before it goes), and a
  // wake-up still queued for it when it goes is dropped with it.
  PassRelay(QObject* window, Receivers receivers, int reportEvery);

  // The steps the pass takes before its next report.
  int ReportEvery() const noexcept { return reportEvery_; }

  // On the window's thread: what the pass handed over so far, to the
  // receivers in order. The window calls it itself once the pass's thread
  // has ended, for what its wake-ups have not taken yet.
  void TakeAll() {
    const std::shared_ptr<Shared> shared = shared_;  // the end's receiver drops the relay
    shared->TakeAll();
  }

  void Started(const PassStarted& started) override;
  void Lines(std::span<const PassLine> lines) override;
  int Progress(const PassProgress& progress) override;
  void Ended(const PassResult& result, const PassProgress* last) override;

 private:
  using Event = std::variant<PassStarted, Batch, PassResult>;
  // The queue and the receivers, shared with the wake-ups in the window's
  // event queue, which may outlive the relay.
  struct Shared {
    explicit Shared(Receivers r) : receivers(std::move(r)) {}
    void TakeAll();
    const Receivers receivers;
    std::mutex mutex;
    std::deque<Event> queue;
    std::deque<Event> inHand;  // taken out, not handed yet: the window's own
  };

  void Note(const PassProgress& progress);
  void Hand(Event event);
  void SendBatch();

  QObject* window_;
  std::shared_ptr<Shared> shared_;
  int reportEvery_ = 1;
  Batch batch_;
  bool changed_ = false;  // something to hand over since the last batch
  Clock::time_point lastRead_{};
  Clock::time_point lastSent_{};
};

}  // namespace velk
