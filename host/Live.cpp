// The process's set-up for a real wire.
#include "Live.h"

#include <sys/resource.h>
#include <sys/signalfd.h>

#include <csignal>

#include "Kernel/Rtnetlink.h"

namespace Host {
namespace {

// They stay blocked: a second one must not cut the tear-down short.
int catchSignals() {
   sigset_t signals;
   sigemptyset(&signals);
   sigaddset(&signals, SIGINT);
   sigaddset(&signals, SIGTERM);
   sigprocmask(SIG_BLOCK, &signals, nullptr);
   return signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
}

// A port takes two sockets, and a script does not say beforehand how many ports it has.
void raiseOpenFileLimit() {
   rlimit limit{};
   if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
      limit.rlim_cur = limit.rlim_max;
      setrlimit(RLIMIT_NOFILE, &limit);
   }
}

} // namespace

Live::Live() : signals_(catchSignals(), [this] { interrupted_ = true; }) {
   raiseOpenFileLimit();
   Vask::activityManager().clock().startReal();
   Kernel::devicesIs(std::make_unique<Kernel::RtnetlinkDevices>());
}

Live::~Live() {
   Kernel::devicesIs(nullptr);
}

} // namespace Host
