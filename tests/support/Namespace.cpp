// Root makes a network namespace directly. Anybody else first becomes root in a user namespace,
// from which there is no way back: the process then stays without a network, which no test needs.
#include "Namespace.h"

#include <sched.h>
#include <unistd.h>

#include <fstream>

namespace {

bool writeFile(const char* path, const std::string& text) {
   return bool(std::ofstream(path) << text << std::flush);
}

bool becomeRootOfUserNamespace() {
   const std::string user = std::to_string(geteuid());
   const std::string group = std::to_string(getegid());
   return unshare(CLONE_NEWUSER) == 0 && writeFile("/proc/self/setgroups", "deny") &&
          writeFile("/proc/self/uid_map", "0 " + user + " 1") &&
          writeFile("/proc/self/gid_map", "0 " + group + " 1");
}

} // namespace

bool enterNetworkNamespace() {
   return unshare(CLONE_NEWNET) == 0 || (becomeRootOfUserNamespace() && unshare(CLONE_NEWNET) == 0);
}

void runIp(const std::string& commands) {
   FILE* pipe = popen("PATH=$PATH:/usr/sbin:/sbin ip -batch -", "w");
   if (pipe) {
      std::fprintf(pipe, "%s\n", commands.c_str());
   }
   if (!pipe || pclose(pipe) != 0) {
      throw std::runtime_error("ip failed on:\n" + commands);
   }
}
