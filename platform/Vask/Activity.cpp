// The clock and the loop. Armed alarms are kept in one queue for each time that is due; as timers
// share ticks, there are few queues however many timers there are.
#include "Vask/Activity.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>

#include "Vask/Register.h"

namespace Vask {

// The loop turns in run(): each turn finds the earlier of the next alarm and the deadline, gets
// there by jumping virtual time or by waiting in epoll, then rings what is due. Alarms link
// themselves into the queue of their time, and the schedule's first key is the next time to wake.
// Clock, schedule and list of readable watchers all live in the one ActivityManager.
VASK_REGISTER(ActivityConfig);

ActivityManager& activityManager() {
   static ActivityManager manager;
   return manager;
}

double now() {
   return activityManager().clock().now();
}

void Clock::startVirtual() {
   *this = Clock();
}

void Clock::startReal() {
   // Set first, because now() picks its source by it: start_ must be a steady-clock reading for
   // elapsed() to count from 0.
   real_ = true;
   start_ = now();
}

double Clock::now() const {
   if (real_) {
      const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
      return std::chrono::duration<double>(sinceBoot).count();
   }
   return virtualNow_;
}

void Clock::advanceTo(double time) {
   virtualNow_ = std::max(virtualNow_, time);
}

void Alarm::arm(double time) {
   // An armed alarm leaves its old queue before slot_ and the links are overwritten. Arming it
   // again, even for the same time, puts it last.
   disarm();
   slot_ = activityManager().slotAt(time);
   Queue& queue = slot_->second;
   previous_ = std::exchange(queue.last, this);
   (previous_ ? previous_->next_ : queue.first) = this;
   armed_ = true;
}

void Alarm::disarm() {
   if (!std::exchange(armed_, false)) {
      return;
   }
   Queue& queue = slot_->second;
   (previous_ ? previous_->next_ : queue.first) = next_;
   (next_ ? next_->previous_ : queue.last) = previous_;
   previous_ = next_ = nullptr;
   if (!queue.first) {
      activityManager().release(slot_);
   }
}

FileWatcher::FileWatcher(int fd, std::function<void()> onReadable, Ownership ownership) :
   fd_(fd), ownership_(ownership), onReadable_(std::move(onReadable)) {
   epoll_event event{.events = EPOLLIN, .data = {.ptr = this}};
   if (epoll_ctl(activityManager().epollFd(), EPOLL_CTL_ADD, fd, &event) != 0) {
      // Saved before release(), whose close() may change errno.
      const int error = errno;
      release();
      throw std::system_error(error, std::generic_category(), "can't wait for a file");
   }
}

FileWatcher::~FileWatcher() {
   ActivityManager& manager = activityManager();
   // A callback may destroy a watcher that is still waiting its turn in waitForFiles(), which
   // would otherwise call it through a dangling pointer.
   std::erase(manager.readable_, this);
   epoll_ctl(manager.epollFd(), EPOLL_CTL_DEL, fd_, nullptr);
   release();
}

void FileWatcher::release() const {
   if (ownership_ == Ownership::owned) {
      close(fd_);
   }
}

bool ActivityManager::run(double seconds, const std::function<bool()>& done) {
   // Whole microseconds, so that a sum of decimal fractions does not fall just short of a tick.
   const double deadline = std::round((now() + seconds) * 1e6) / 1e6;
   // `done` is tested before `over`, so it gets a last look after the turn that reaches the
   // deadline.
   for (bool over = false; !(done && done());) {
      if (over) {
         return false;
      }
      const double wakeUp = std::min(nextAlarm(), deadline);
      clock_.isReal() ? waitForFiles(wakeUp) : clock_.advanceTo(wakeUp);
      const double time = now();
      ringAlarmsDueBy(time);
      over = time >= deadline;
   }
   return true;
}

Alarm::Schedule::iterator ActivityManager::slotAt(double time) {
   const auto next = schedule_.lower_bound(time);
   if (next != schedule_.end() && next->first == time) {
      return next;
   }
   if (spareSlots_.empty()) {
      return schedule_.emplace_hint(next, time, Alarm::Queue());
   }
   auto slot = std::move(spareSlots_.back());
   spareSlots_.pop_back();
   // An extracted node's key may be changed, so the node goes back into the map without a new
   // allocation.
   slot.key() = time;
   slot.mapped() = Alarm::Queue();
   return schedule_.insert(next, std::move(slot));
}

void ActivityManager::release(Alarm::Schedule::iterator slot) {
   auto node = schedule_.extract(slot);
   if (spareSlots_.size() < mostSpareSlots) {
      spareSlots_.push_back(std::move(node));
   }
}

void ActivityManager::ringAlarmsDueBy(double time) {
   // Looked up afresh each time, since ring() may arm or disarm others. One armed for a time
   // already due rings in this same pass.
   while (nextAlarm() <= time) {
      Alarm* alarm = schedule_.begin()->second.first;
      alarm->disarm();
      alarm->ring();
   }
}

void ActivityManager::waitForFiles(double until) {
   constexpr double longestWait = 3600;
   // Rounded up, so that 0.2 ms left waits 1 ms instead of spinning with a timeout of 0. The cap
   // turns an endless wait into 3,600,000 ms, which fits an int; run() then just turns again.
   const double milliseconds = std::ceil(std::clamp(until - now(), 0.0, longestWait) * 1000);
   std::array<epoll_event, 256> events; // NOLINT(*-member-init): filled by the kernel
   const int count = epoll_wait(epollFd(), events.data(), events.size(), int(milliseconds));
   // Filled backwards, as the list is emptied from its back. A failed wait gives -1 and adds
   // nothing.
   for (int i = count - 1; i >= 0; --i) {
      readable_.push_back(static_cast<FileWatcher*>(events[i].data.ptr));
   }
   while (!readable_.empty()) {
      // Copied, and the entry popped, before the call: the callback may destroy its own watcher.
      const auto onReadable = readable_.back()->onReadable_;
      readable_.pop_back();
      onReadable();
   }
}

int ActivityManager::epollFd() {
   if (epollFd_ < 0) {
      epollFd_ = epoll_create1(EPOLL_CLOEXEC);
   }
   if (epollFd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "can't create the event loop");
   }
   return epollFd_;
}

} // namespace Vask
