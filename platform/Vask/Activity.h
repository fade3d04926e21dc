// The process's one clock and its one loop, which the host turns. The agent only reads the clock
// and arms timers.
#pragma once

#include <functional>
#include <limits>
#include <map>
#include <vector>

#include "Vask/Entity.h"

namespace Vask {

// The time for which a disarmed timer is set.
inline constexpr double endOfTime = std::numeric_limits<double>::infinity();

// Seconds, never 0.
double now();

// Where a platform that queues notifications would queue them. This one delivers each at once.
class ActivityConfig : public Entity {
   VASK_ATTRIBUTES(ActivityConfig, Entity);
};

// Virtual unless made real: it then stands still until the loop moves it.
class Clock {
public:
   // Both restart the clock, and need a loop without armed alarms.
   void startVirtual();
   void startReal();

   bool isReal() const { return real_; }
   double now() const;
   double elapsed() const { return now() - start_; }
   // Moves virtual time forward, as the loop does, or as work would that takes time.
   void advanceTo(double time);

private:
   static constexpr double virtualStart = 1000.0;

   bool real_ = false;
   double start_ = virtualStart;
   double virtualNow_ = virtualStart;
};

// A call that the loop makes once, at or after a given time, and never from inside arm(). Alarms of
// one time ring in the order in which they were armed. Destroying an alarm disarms it.
class Alarm {
public:
   Alarm() = default;
   Alarm(const Alarm&) = delete;
   Alarm& operator=(const Alarm&) = delete;
   virtual ~Alarm() { disarm(); }

   bool armed() const { return armed_; }
   void arm(double time);
   void disarm();

private:
   friend class ActivityManager;

   struct Queue {
      Alarm* first = nullptr;
      Alarm* last = nullptr;
   };
   using Schedule = std::map<double, Queue>;

   // The alarm is disarmed by now, and may be armed again or destroyed.
   virtual void ring() = 0;

   Schedule::iterator slot_;
   Alarm* previous_ = nullptr;
   Alarm* next_ = nullptr;
   bool armed_ = false;
};

// Calls back on every turn of the loop while a file descriptor is readable or in error. The
// callback may destroy any FileWatcher, its own included.
class FileWatcher {
public:
   // An owned descriptor is closed with the watcher; a borrowed one must outlive it.
   enum class Ownership { owned, borrowed };

   // Raises a std::system_error, and closes an owned descriptor, if it can't be waited for.
   FileWatcher(int fd, std::function<void()> onReadable, Ownership ownership = Ownership::owned);
   FileWatcher(const FileWatcher&) = delete;
   FileWatcher& operator=(const FileWatcher&) = delete;
   ~FileWatcher();

   int fd() const { return fd_; }

private:
   friend class ActivityManager;

   void release() const;

   int fd_;
   Ownership ownership_;
   std::function<void()> onReadable_;
};

class ActivityManager {
public:
   Clock& clock() { return clock_; }

   // Turns the loop for that long, or until `done` holds, and tells whether it does. Virtual time
   // jumps from alarm to alarm; real time is spent waiting for alarms and files.
   bool run(double seconds, const std::function<bool()>& done = nullptr);

private:
   friend class Alarm;
   friend class FileWatcher;

   double nextAlarm() const { return schedule_.empty() ? endOfTime : schedule_.begin()->first; }
   // The queue of the alarms due at that time, made if need be; release() takes it back once its
   // last alarm has gone.
   Alarm::Schedule::iterator slotAt(double time);
   void release(Alarm::Schedule::iterator slot);
   void ringAlarmsDueBy(double time);
   void waitForFiles(double until);
   int epollFd();

   Clock clock_;
   Alarm::Schedule schedule_;
   // Emptied queues, kept for the next times: timers are armed anew on every frame's path, and
   // mostly for a time of their own.
   static constexpr std::size_t mostSpareSlots = 64;
   std::vector<Alarm::Schedule::node_type> spareSlots_;
   int epollFd_ = -1;
   std::vector<FileWatcher*> readable_; // Yet to be called in this turn.
};

ActivityManager& activityManager();

} // namespace Vask
