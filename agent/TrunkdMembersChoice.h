// Choosing one collection of a partition, and telling the other ports why not theirs.
//
// Member selection does this twice, among the compatible collections and among the active ones. An
// encapsulator stands for one of the two: its partition and its map of reasons.
#pragma once

#include "Reasons.h"
#include "TrunkdMembersSubset.h"

namespace Lag::Agent {

// Lives for one call of the handler that makes a choice.
class ReasonSubsetEncapsulator {
public:
   explicit ReasonSubsetEncapsulator(MemberSubsetSm& context) : context_(&context) {}
   virtual ~ReasonSubsetEncapsulator() = default;

   virtual Vask::String8 reason(Brix::IntfId port) const = 0;
   virtual void reasonIs(Brix::IntfId port, const Vask::String8& reason) = 0;

   MemberSubsetSm& context() const { return *context_; }
   // The collections that are left to choose from.
   Vask::Ptr<const Partition> source() const { return filtered() ? filteredPartition_ : whole(); }
   bool filtered() const { return filteredPartition_ != nullptr; }
   void filteredPartitionIs(Vask::Ptr<const Partition> partition) {
      filteredPartition_ = std::move(partition);
   }
   // Back to the whole partition, as it is by now.
   void filteredPartitionDel() { filteredPartition_ = nullptr; }

private:
   virtual Vask::Ptr<const Partition> whole() const = 0;

   Vask::Ptr<MemberSubsetSm> context_;
   Vask::Ptr<const Partition> filteredPartition_;
};

class CompatibleSubsetEncapsulator : public ReasonSubsetEncapsulator {
public:
   using ReasonSubsetEncapsulator::ReasonSubsetEncapsulator;

   Vask::String8 reason(Brix::IntfId port) const override {
      return context().internalStatus()->noncompatibleReasons(port);
   }
   void reasonIs(Brix::IntfId port, const Vask::String8& reason) override {
      context().internalStatus()->noncompatibleReasonsIs(port, reason);
   }

private:
   Vask::Ptr<const Partition> whole() const override { return context().compatibleSubset(); }
};

class SelectedSubsetEncapsulator : public ReasonSubsetEncapsulator {
public:
   using ReasonSubsetEncapsulator::ReasonSubsetEncapsulator;

   Vask::String8 reason(Brix::IntfId port) const override {
      return context().internalStatus()->unselectedReasons(port);
   }
   void reasonIs(Brix::IntfId port, const Vask::String8& reason) override {
      context().internalStatus()->unselectedReasonsIs(port, reason);
   }

private:
   Vask::Ptr<const Partition> whole() const override { return context().activeSubset(); }
};

// Whether some collection of the partition, which may be none, holds the port.
bool partitionIntf(const Vask::Ptr<const Partition>& partition, Brix::IntfId port);

// The best collection whose hardware LAG group has room; an empty one if there is none. The
// port-channel waits for each full group that it passes over, whose ports are filtered out of the
// source with their reason.
PortCollection bestNonFullSubset(ReasonSubsetEncapsulator& subset, bool obeyConstraints);

// Clears the reasons of the chosen ports and gives one to every other port of the source. The label
// is for traces.
void doUpdateReasons(ReasonSubsetEncapsulator& subset, const PortCollection& chosen,
                     const char* label);

} // namespace Lag::Agent
