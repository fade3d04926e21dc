// The switches on which a history is played. They take the host's commands, and these:
//
//    recable INTF SWITCH INTF    joins two ports, unless they are joined, whatever cables they have
//    replace WHAT INTF           a neighbour publishes a new object in the place of an old one
//    check settled|healed|empty  starts every agent, waits until the network is quiet, and checks
//                                the state
#pragma once

#include <sstream>

#include "Script.h"

namespace Host {
class Words;
}

namespace Churn {

class World {
public:
   World();
   ~World();

   // Tells whether the line made sense; a broken promise raises a Violation.
   bool play(const std::string& line);
   std::string show();

private:
   // Makes a copy of a port's status follow the object that the port driver writes.
   struct Mirror;

   void recable(Host::Words& words);
   void replace(Host::Words& words);
   void replacePortStatus(Brix::IntfId port);
   void check(Host::Words& words);

   std::ostringstream out_;
   Host::Script script_{out_, {.audit = true}};
   std::map<std::pair<Vask::Name, Brix::IntfId>, std::unique_ptr<Mirror>> mirrors_;
   std::string exception_;
};

} // namespace Churn
