// Updates may come at any spacing: the weights follow from the time that has passed, so a steady
// flow gives the same average however often it is sampled.
#include "Interface/MovingAverages.h"

namespace Interface {
namespace {

// An average would otherwise fade for ever without reaching 0.
constexpr double negligibleRate = 1e-6;

// The new average is `kept` times the old one plus `perCount` times the increment.
struct Weights {
   double kept;
   double perCount;
};

Weights weightsFor(double elapsed, LoadInterval interval) {
   if (interval <= 0) {
      return elapsed > 0 ? Weights{0, 1 / elapsed} : Weights{1, 0};
   }
   if (elapsed <= 0) {
      return {1, 1 / interval}; // The limit of the general case.
   }
   const double faded = -std::expm1(-elapsed / interval);
   return {1 - faded, faded / elapsed};
}

} // namespace

IntfRates updateIntfMovingAverages(const IntfRates& rates, const IntfStatistics& increments,
                                   double now, LoadInterval intfInterval,
                                   LoadInterval globalInterval) {
   const double elapsed = rates.statsUpdateTime > 0 ? now - rates.statsUpdateTime : 0;
   const Weights weights = weightsFor(elapsed, intfInterval > 0 ? intfInterval : globalInterval);
   const auto average = [&](double old, auto... counts) {
      const double rate = weights.kept * old + weights.perCount * (double(counts) + ...);
      return rate >= negligibleRate ? rate : 0;
   };
   return {
      .inBitsRate = average(rates.inBitsRate, 8.0 * double(increments.inOctets)),
      .outBitsRate = average(rates.outBitsRate, 8.0 * double(increments.outOctets)),
      .inPktsRate = average(rates.inPktsRate, increments.inUcastPkts, increments.inMulticastPkts,
                            increments.inBroadcastPkts),
      .outPktsRate =
         average(rates.outPktsRate, increments.outUcastPkts, increments.outMulticastPkts),
      .statsUpdateTime = now,
   };
}

} // namespace Interface
