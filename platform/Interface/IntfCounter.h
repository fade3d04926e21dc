// An interface's statistics, under the names of IF-MIB, and the rates derived from them.
#pragma once

#include "Ulvo/MaybeU63.h"
#include "Vask/Entity.h"

namespace Interface {

struct IntfStatistics {
   std::uint64_t inOctets = 0;
   std::uint64_t inUcastPkts = 0;
   std::uint64_t inMulticastPkts = 0;
   std::uint64_t inBroadcastPkts = 0;
   std::uint64_t inDiscards = 0;
   std::uint64_t inErrors = 0;
   Ulvo::MaybeU63 inUnknownProtos{};
   std::uint64_t outOctets = 0;
   std::uint64_t outUcastPkts = 0;
   std::uint64_t outMulticastPkts = 0;
   Ulvo::MaybeU63 outDiscards{};
   std::uint64_t outErrors = 0;

   VASK_FIELDS(IntfStatistics, inOctets, inUcastPkts, inMulticastPkts, inBroadcastPkts, inDiscards,
               inErrors, inUnknownProtos, outOctets, outUcastPkts, outMulticastPkts, outDiscards,
               outErrors);
};

// Per second.
struct IntfRates {
   double inBitsRate = 0;
   double outBitsRate = 0;
   double inPktsRate = 0;
   double outPktsRate = 0;
   double statsUpdateTime = 0;

   VASK_FIELDS(IntfRates, inBitsRate, outBitsRate, inPktsRate, outPktsRate, statsUpdateTime);
};

// The seconds over which rates are averaged. An interface's 0 stands for the global interval.
using LoadInterval = double;

class IntfCounter : public Vask::Entity {
   VASK_ATTRIBUTES(IntfCounter, Vask::Entity,
      VASK_VALUE(statistics, onStatistics, IntfStatistics)
      VASK_VALUE(rates, onRates, IntfRates));
};

} // namespace Interface
