// Starts the process, talks to it, and reads what the kernel knows of it.
#include "LiveHost.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <utility>

// Runs `lag-host` as a child between two pipes, with its errors in a memory file. Lines are sent
// without waiting; one answer line to a `get` shows that those before it are done. `finish` reaps
// the child and clears `pid_`, so the process figures must be read before it.
LiveHost::LiveHost(const std::string& script) : errors_(memfd_create("errors", MFD_CLOEXEC)) {
   // Writing to a host that has ended then fails, instead of killing the test.
   std::signal(SIGPIPE, SIG_IGN);
   int in[2];
   int out[2];
   if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || (pid_ = fork()) < 0) {
      throw std::runtime_error("can't start lag-host");
   }
   if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The duplicates lack close-on-exec, so only they outlive the exec.
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(errors_, STDERR_FILENO);
      // Freed memory that a sanitizer holds back would look like growth.
      execlp("env", "env", "ASAN_OPTIONS=quarantine_size_mb=1", LAG_HOST, "--live", "--audit",
             script.c_str(), nullptr);
      _exit(EXIT_FAILURE);
   }
   // While this process held `out[1]`, the output would never end for `readLine`.
   close(in[0]);
   close(out[1]);
   input_ = in[1];
   output_ = out[0];
}

LiveHost::~LiveHost() {
   // After `finish` this is -1, which `kill` would take as every process.
   if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
   }
   for (const int fd : {input_, output_, errors_}) {
      close(fd);
   }
}

void LiveHost::send(const std::string& lines) const {
   dprintf(input_, "%s\n", lines.c_str());
}

std::string LiveHost::get(const std::string& path) {
   send("get " + path);
   std::string line = readLine();
   if (!line.ends_with('\n')) {
      throw std::runtime_error("lag-host has ended: " + errors());
   }
   line.pop_back();
   return line;
}

void LiveHost::play(const std::string& lines) {
   send(lines);
   get("sysname");
}

// Without its newline only at the end of the output.
std::string LiveHost::readLine() {
   constexpr int patienceMsecs = 30'000;
   std::string line;
   for (char c = 0; c != '\n'; line += c) {
      pollfd output{output_, POLLIN, 0};
      // The limit is for each octet. A hang-up also counts as ready, and `read` then returns 0.
      if (poll(&output, 1, patienceMsecs) != 1) {
         throw std::runtime_error("lag-host is silent: " + errors());
      }
      if (read(output_, &c, 1) != 1) {
         break;
      }
   }
   return line;
}

int LiveHost::finish(int signal) {
   signal ? kill(pid_, signal) : close(std::exchange(input_, -1));
   // A blank line still holds its newline, so only the end of output stops this.
   while (!readLine().empty()) {
   }
   int status = 0;
   waitpid(std::exchange(pid_, -1), &status, 0);
   // Exit status 3 gives 3, death by SIGKILL gives -9.
   return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string LiveHost::errors() const {
   std::ostringstream text;
   // Opening it anew reads from the start without moving the child's write offset.
   text << std::ifstream("/proc/self/fd/" + std::to_string(errors_)).rdbuf();
   return text.str();
}

double LiveHost::cpuSeconds() const {
   clockid_t clock{};
   timespec time{};
   clock_getcpuclockid(pid_, &clock);
   clock_gettime(clock, &time);
   return double(time.tv_sec) + double(time.tv_nsec) / 1e9;
}

std::size_t LiveHost::residentBytes() const {
   std::size_t mapped = 0;
   std::size_t resident = 0;
   // Both are counted in pages.
   std::ifstream("/proc/" + std::to_string(pid_) + "/statm") >> mapped >> resident;
   return resident * getpagesize();
}
