// The fixture's way into its namespace and out again.
#include "NetworkNamespace.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>

#include "Kernel/Rtnetlink.h"

// Takes the process into a network namespace for one test and back out afterwards. SetUp keeps a
// descriptor of the namespace it leaves, and TearDown returns through it. It has to be opened
// first, since /proc/self/ns/net names the new namespace once the process is inside.
void NetworkNamespaceTest::SetUp() {
   outerNamespace_ = open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
   if (enterNetworkNamespace()) {
      Vask::activityManager().clock().startReal();
      return;
   }
   const std::string why = std::string("no network namespace can be made: ") + std::strerror(errno);
   if (const char* ci = std::getenv("CI"); ci && std::string_view(ci) == "true") {
      FAIL() << why;
   }
   GTEST_SKIP() << why;
}

// GoogleTest calls this after a skipped or failed SetUp too.
void NetworkNamespaceTest::TearDown() {
   Kernel::devicesIs(nullptr);
   setns(outerNamespace_, CLONE_NEWNET);
   close(outerNamespace_);
}

void NetworkNamespaceTest::addVethPair(const std::string& one, const std::string& other) {
   // A veth end has carrier only while its peer is up as well, so both are raised before either is
   // waited for.
   ip("link add " + one + " type veth peer name " + other + "\nlink set " + one + " up\nlink set " +
      other + " up");
   const auto isUp = [](const std::string& name) {
      return Kernel::findLink(name).operState == Kernel::OperState::up;
   };
   if (!eventually([&] { return isUp(one) && isUp(other); })) {
      throw std::runtime_error(one + " and " + other + " don't come up");
   }
}

// In short turns, since what it waits for need not wake the loop.
bool NetworkNamespaceTest::eventually(const std::function<bool()>& done, double seconds) {
   for (const double deadline = Vask::now() + seconds; Vask::now() < deadline;) {
      if (Vask::activityManager().run(0.01, done)) {
         return true;
      }
   }
   // A last look, which also answers when `seconds` is 0 and the loop never turned.
   return done();
}

void WithoutPrivileges::effectiveIs(bool effective) {
   __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
   std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> sets{};
   EXPECT_EQ(syscall(SYS_capget, &header, sets.data()), 0);
   // The permitted set stays as it is, which is what lets the destructor raise the effective one
   // again.
   for (auto& set : sets) {
      set.effective = effective ? set.permitted : 0;
   }
   EXPECT_EQ(syscall(SYS_capset, &header, sets.data()), 0);
}
