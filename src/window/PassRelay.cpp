#include "window/PassRelay.h"

#include <algorithm>
#include <iterator>
#include <type_traits>
#include <utility>

namespace velk {
namespace {

// The relay reads the clock about this often: the steps between two
// reports double while a report comes sooner than half of it after the
// last, and fall to a quarter while one comes later than twice it.
constexpr auto kClockSpacing = std::chrono::microseconds(1000);
constexpr int kMostSteps = 1 << 20;

}  // namespace

PassRelay::PassRelay(QObject* window, Receivers receivers, int reportEvery)
    : window_(window),
      shared_(std::make_shared<Shared>(std::move(receivers))),
      reportEvery_(std::clamp(reportEvery, 1, kMostSteps)) {}

void PassRelay::Shared::TakeAll() {
  // What is there now, behind what an outer call still has in hand (a
  // receiver may wait for the pass and take the rest, inside a batch);
  // nothing handed over meanwhile: its own wake-up takes that, after the
  // window's other events had their turn.
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (Event& event : queue) inHand.push_back(std::move(event));
    queue.clear();
  }
  while (!inHand.empty()) {
    Event event = std::move(inHand.front());
    inHand.pop_front();
    std::visit(
        [this](auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, PassStarted>) {
            if (receivers.started) receivers.started(e);
          } else if constexpr (std::is_same_v<E, Batch>) {
            if (receivers.batch) receivers.batch(std::move(e));
          } else {
            if (receivers.ended) receivers.ended(e);
          }
        },
        event);
  }
}

void PassRelay::Hand(Event event) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    std::deque<Event>& queue = shared_->queue;
    wake = queue.empty();
    // A batch the window has not taken yet takes in the next one: however
    // far the window falls behind, one batch waits for it, and its events
    // get their turn between two.
    Batch* waiting = queue.empty() ? nullptr : std::get_if<Batch>(&queue.back());
    Batch* next = std::get_if<Batch>(&event);
    if (waiting != nullptr && next != nullptr) {
      const std::size_t before = waiting->lines.size();
      for (const std::size_t at : next->reports) waiting->reports.push_back(before + at);
      waiting->lines.insert(waiting->lines.end(), std::make_move_iterator(next->lines.begin()),
                            std::make_move_iterator(next->lines.end()));
      waiting->hasCurrent = next->hasCurrent;
      waiting->counter = next->counter;
      waiting->tail = std::move(next->tail);
    } else {
      queue.push_back(std::move(event));
    }
  }
  // One wake-up for what waits: the one that finds the queue empty.
  if (wake) {
    QMetaObject::invokeMethod(
        window_, [shared = shared_] { shared->TakeAll(); }, Qt::QueuedConnection);
  }
}

void PassRelay::Started(const PassStarted& started) {
  lastRead_ = lastSent_ = Clock::now();
  Hand(started);
}

void PassRelay::Lines(std::span<const PassLine> lines) {
  for (const PassLine& line : lines)
    batch_.lines.push_back(Line{std::string(line.text), line.figures});
  if (!lines.empty()) changed_ = true;
}

void PassRelay::Note(const PassProgress& progress) {
  if (!batch_.hasCurrent || batch_.counter != progress.counter) changed_ = true;
  batch_.hasCurrent = true;
  batch_.counter = progress.counter;
  if (batch_.tail != progress.statusTail) batch_.tail.assign(progress.statusTail);
}

void PassRelay::SendBatch() {
  Batch batch = std::move(batch_);
  // The next batch starts where this one stands: a batch with no new
  // number still shows the last one.
  batch_ = Batch{{}, {}, batch.hasCurrent, batch.counter, batch.tail};
  changed_ = false;
  Hand(std::move(batch));
}

int PassRelay::Progress(const PassProgress& progress) {
  Note(progress);
  if (batch_.reports.empty() || batch_.reports.back() != batch_.lines.size()) {
    batch_.reports.push_back(batch_.lines.size());
  }
  const Clock::time_point now = Clock::now();
  const auto sinceRead = now - lastRead_;
  lastRead_ = now;
  if (sinceRead < kClockSpacing / 2) {
    reportEvery_ = std::min(reportEvery_ * 2, kMostSteps);
  } else if (sinceRead > kClockSpacing * 2) {
    reportEvery_ = std::max(reportEvery_ / 4, 1);
  }
  if (changed_ && now - lastSent_ >= kRepaintEvery) {
    lastSent_ = now;
    SendBatch();
  }
  if (shared_->receivers.atReport) {
    shared_->receivers.atReport(progress.counter, [this] {
      if (changed_) SendBatch();
    });
  }
  return reportEvery_;
}

void PassRelay::Ended(const PassResult& result, const PassProgress* last) {
  if (last != nullptr) Note(*last);
  if (changed_) SendBatch();
  Hand(result);
}

}  // namespace velk
