// A `lag-host --live --audit` process, fed through a pipe. It shares the test's network namespace.
#pragma once

#include <sys/types.h>

#include <string>

class LiveHost {
public:
   explicit LiveHost(const std::string& script = "-");
   LiveHost(const LiveHost&) = delete;
   LiveHost& operator=(const LiveHost&) = delete;
   ~LiveHost();

   // Writes lines, and does not wait for them.
   void send(const std::string& lines) const;
   // What `get` prints, once all lines before it are done. If the host ends instead, or stays
   // silent for half a minute, this raises an exception with what it has said.
   std::string get(const std::string& path);
   // Plays lines to their end.
   void play(const std::string& lines);

   // Ends the input, or sends a signal if one is given, and gives the exit status.
   int finish(int signal = 0);
   // Its standard error so far.
   std::string errors() const;

   double cpuSeconds() const;
   std::size_t residentBytes() const;

private:
   std::string readLine();

   pid_t pid_ = -1;
   int input_ = -1;
   int output_ = -1;
   int errors_ = -1;
};
