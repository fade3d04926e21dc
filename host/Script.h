// The script interpreter, and the switches that a script has created. Each command is one change
// from outside; time passes only in `run` and in `expect ... within`.
#pragma once

#include <iosfwd>

#include "Switch.h"

namespace Host {

class Words;

struct ExpectationFailed : std::runtime_error {
   using std::runtime_error::runtime_error;
};

class Script {
public:
   struct Options {
      bool audit = false;
      // Once this holds, a command that lets time pass gives up without failing.
      std::function<bool()> interrupted{};
   };

   // Results go to `out`. The agent's library must have been loaded.
   Script(std::ostream& out, Options options);

   // Raises ExpectationFailed, or another std::runtime_error for a bad line, which has changed
   // nothing.
   void execute(std::string_view line);

   Switch& current() const;
   Switch& named(const Vask::Name& name) const;

private:
   struct Command {
      std::string_view usage;
      void (Script::*execute)(Words& words);
   };
   static const Command& command(std::string_view word);

   void switchCommand(Words& words);
   void port(Words& words);
   void group(Words& words);
   void channel(Words& words);
   void member(Words& words);
   void reflector(Words& words);
   void no(Words& words);
   void cable(Words& words);
   void link(Words& words);
   void inject(Words& words);
   void agent(Words& words);
   void run(Words& words);
   void show(Words& words);
   void get(Words& words);
   void set(Words& words);
   void expect(Words& words);

   void checkDeviceFree(const std::string& device, Brix::IntfId user) const;

   std::ostream& out_;
   Options options_;
   std::map<Vask::Name, Vask::Ptr<Switch>> switches_;
   Switch* current_ = nullptr;
};

} // namespace Host
