// The three merging selectors. Each watches its input directory, and through one nested watcher a
// producer copies that producer's changes into the output.
#include "TrunkdInput.h"

#include <algorithm>

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Several producers publish into one input directory, and each selector brings their entries
// together in a single output. handleInput finds the producers and gives each a watcher. That
// watcher then copies one key at a time, through mergePort or its counterpart for groups, or makes
// a full pass that also clears out leftovers. There is no ranking among producers: where two hold
// the same key, the later write stands.
const Vask::TraceHandle traceHandle("TrunkdInput");

// The producers that the directory lists now. Without a directory there are none.
template <class Producer>
std::vector<Vask::Ptr<const Producer>> producersIn(const Vask::Ptr<const Vask::Dir>& dir) {
   // With an empty list isHeld is false for every key, so a full pass then empties the output.
   return dir ? dir->entities<const Producer>() : std::vector<Vask::Ptr<const Producer>>();
}

// The caller's test decides what holding means, so ports and groups share this. The search stops
// at the first producer that passes.
template <class Producers, class Key, class Holds>
bool isHeld(const Producers& producers, const Key& key, Holds holds) {
   const bool held = std::any_of(producers.begin(), producers.end(), holds);
   VASK_TRACE(8, key, " was ", (held ? "" : "not "), "found");
   return held;
}

// Writes all of one producer's ports, then removes the ports that no producer holds.
template <class Producer, class Output>
void resyncPorts(const Producer& input, const Vask::Ptr<const Vask::Dir>& dir, Output& output) {
   for (const auto& entry : input.phyIntf().values()) {
      output.phyIntfIs(entry);
   }
   const auto producers = producersIn<Producer>(dir);
   for (const auto& port : output.phyIntf().keys()) {
      // Every producer is asked, not just the one being copied. If the output has ports 1, 2, 3
      // and 5, this producer lists 1 and 2 and another lists 3, then 3 stays and 5 goes.
      if (!isHeld(producers, port, [&](const auto& p) { return p->phyIntf().contains(port); })) {
         output.phyIntfDel(port);
      }
   }
}

// The key's type is left open because the hardware producers name their ports by Vask::Name, the
// other two kinds by Brix::IntfId.
template <class Producer, class Output, class Key>
void mergePort(const Producer& input, Output& output, const Key& port) {
   // One lookup tells the cases apart: an entry is written, whether new or replaced, and none
   // means that the port has left this producer.
   if (const auto entry = input.phyIntf(port)) {
      output.phyIntfIs(entry);
      return;
   }
   VASK_TRACE(8, "phyIntf deleted: ", port);
   output.phyIntfDel(port);
}

} // namespace

VASK_REGISTER(ConfigInputSelector);
VASK_REGISTER(LagStatusInputSelector);
VASK_REGISTER(HardwareLagInputSelector);

// ---- Port configuration ------------------------------------------------------------------------

ConfigInputSelector::ConfigInputSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   // Picks up the producers listed before this selector existed; later ones come in by name.
   handleInput();
}

// A selector without its output follows no producer until it has one.
void ConfigInputSelector::handleInput() {
   if (!config()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto& producer : producersIn<Input::Config>(inputDir())) {
      VASK_TRACE(8, "Config input: ", producer);
      inputConfigIs(producer);
   }
}

void ConfigInputSelector::handleInput(const Vask::Name& name) {
   if (!config()) {
      return;
   }
   VASK_TRACE(8, "ConfigInputSelecter::handleInput(", name, ")");
   // A name that yields no producer of this kind changes nothing here, whereas the hardware
   // selector passes even an empty result on.
   if (const auto producer = inputDir()->entity<Input::Config>(name)) {
      inputConfigIs(producer);
   }
}

void ConfigInputSelector::VaskInputConfig::handlePhyIntf(Brix::IntfId port) {
   VASK_TRACE(8, "ConfigInputSelecter::VaskInputConfig::handlePhyIntf(", port, ") for input ",
              target());
   // Only for the trace. mergePort looks the port up itself and handles its absence.
   if (notifier().phyIntf().contains(port)) {
      VASK_TRACE(8, "new phyIntf found: ", port);
   }
   // The output is dereferenced untested, as handleInput adds a producer's watcher only when there
   // is an output.
   mergePort(notifier(), *owner().config(), port);
}

void ConfigInputSelector::VaskInputConfig::handlePhyIntf() {
   VASK_TRACE_ENTRY();
   // The directory goes along so that ports held by other producers survive the pass.
   resyncPorts(notifier(), owner().inputDir(), *owner().config());
}

// ---- Port status -------------------------------------------------------------------------------

LagStatusInputSelector::LagStatusInputSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInput();
}

void LagStatusInputSelector::handleInput() {
   if (!status()) {
      return;
   }
   VASK_TRACE_ENTRY();
   // Without an input directory the list is empty, and the loop adds nobody.
   for (const auto& producer : producersIn<Input::Status>(inputDir())) {
      VASK_TRACE(8, "LagStatus input: ", producer);
      inputStatusIs(producer);
   }
}

void LagStatusInputSelector::handleInput(const Vask::Name& name) {
   if (!status()) {
      return;
   }
   VASK_TRACE(8, "LagStatusInputSelector::handleInput(", name, ")");
   if (const auto producer = inputDir()->entity<Input::Status>(name)) {
      inputStatusIs(producer);
   }
}

void LagStatusInputSelector::VaskInputStatus::handlePhyIntf(Brix::IntfId port) {
   VASK_TRACE(8, "LagStatusInputSelector::VaskInputStatus::handlePhyIntf(", port, ")");
   // The status output gets the producer's own entry under the same port, with nothing worked out
   // from it.
   mergePort(notifier(), *owner().status(), port);
}

void LagStatusInputSelector::VaskInputStatus::handlePhyIntf() {
   VASK_TRACE_ENTRY();
   resyncPorts(notifier(), owner().inputDir(), *owner().status());
}

// ---- Hardware groups ---------------------------------------------------------------------------

HardwareLagInputSelector::HardwareLagInputSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInput();
}

void HardwareLagInputSelector::handleInput() {
   if (!config()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto& producer : producersIn<Producer>(inputDir())) {
      VASK_TRACE(8, "Hardware config input: ", producer);
      inputConfigIs(producer);
   }
   // The loop above only adds. This one drops the watchers of producers that have left: with
   // watchers for a, b and c and a directory that lists a and c, b goes.
   for (const auto& name : inputConfig().keys()) {
      if (!inputDir()->entity<Producer>(name)) {
         inputConfigDel(name);
      }
   }
}

void HardwareLagInputSelector::handleInput(const Vask::Name& name) {
   if (!config()) {
      return;
   }
   VASK_TRACE(8, "HardwareLagInputSelector::handleInput(", name, ")");
   // The lookup's result is passed on as it is, so that one call serves a producer that came, was
   // exchanged or left.
   inputConfigFollow(name, inputDir()->entity<Producer>(name));
}

void HardwareLagInputSelector::VaskInputConfig::handleLagGroup(const Vask::Name& group) {
   VASK_TRACE(8, "HardwareLagInputSelector::VaskInputConfig::handleLagGroup(", group, ")");
   // The same rule as mergePort, applied to groups: an entry is written, and its absence removes
   // the group.
   if (const auto entry = notifier().lagGroup(group)) {
      owner().config()->lagGroupIs(entry);
   } else {
      owner().config()->lagGroupDel(group);
   }
}

void HardwareLagInputSelector::VaskInputConfig::handleLagGroup() {
   VASK_TRACE_ENTRY();
   // Held in a local for the whole pass, so that the writes and the removals below go to the same
   // output.
   const auto output = owner().config();
   for (const auto& entry : notifier().lagGroup().values()) {
      output->lagGroupIs(entry);
   }
   const auto producers = producersIn<Producer>(owner().inputDir());
   for (const auto& group : output->lagGroup().keys()) {
      // A group missing from this producer stays as long as another lists it. If the output has g1
      // and g2, this producer lists g1 and nobody lists g2, only g2 is removed.
      if (!isHeld(producers, group, [&](const auto& p) { return p->lagGroup().contains(group); })) {
         output->lagGroupDel(group);
      }
   }
}

void HardwareLagInputSelector::VaskInputConfig::handlePhyIntf(const Vask::Name& port) {
   VASK_TRACE(8, "HardwareLagInputSelector::VaskInputConfig::handlePhyIntf(", port, ")");
   mergePort(notifier(), *owner().config(), port);
}

void HardwareLagInputSelector::VaskInputConfig::handlePhyIntf() {
   VASK_TRACE_ENTRY();
   // Covers the ports alone. Groups have their own pass in handleLagGroup, and a full copy of a
   // producer needs both.
   resyncPorts(notifier(), owner().inputDir(), *owner().config());
}

} // namespace Lag::Agent
