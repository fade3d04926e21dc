// What --live changes in the process. While one of these exists the clock is real and the devices
// are the kernel's; SIGINT and SIGTERM come through the loop, so that tear-down runs as usual.
#pragma once

#include "Vask/Activity.h"

namespace Host {

class Live {
public:
   Live();
   Live(const Live&) = delete;
   Live& operator=(const Live&) = delete;
   ~Live();

   bool interrupted() const { return interrupted_; }

private:
   bool interrupted_ = false;
   Vask::FileWatcher signals_;
};

} // namespace Host
