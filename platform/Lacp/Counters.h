// The LACP statistics and debug information of IEEE 802.1AX, by port.
#pragma once

#include "Brix/IntfId.h"

namespace Lacp {

class LacpIntfCounters : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpIntfCounters, Brix::IntfEntity,
      VASK_VALUE(statsLACPDUsRx, onStatsLACPDUsRx, std::uint64_t)
      VASK_VALUE(statsMarkerPDUsRx, onStatsMarkerPDUsRx, std::uint64_t)
      VASK_VALUE(statsMarkerResponsePDUsRx, onStatsMarkerResponsePDUsRx, std::uint64_t)
      VASK_VALUE(statsUnknownRx, onStatsUnknownRx, std::uint64_t)
      VASK_VALUE(statsIllegalRx, onStatsIllegalRx, std::uint64_t)
      VASK_VALUE(statsUnexpectedLACPDUsRx, onStatsUnexpectedLACPDUsRx, std::uint64_t)
      VASK_VALUE(statsLACPDUsTx, onStatsLACPDUsTx, std::uint64_t)
      VASK_VALUE(statsMarkerPDUsTx, onStatsMarkerPDUsTx, std::uint64_t)
      VASK_VALUE(statsMarkerResponsePDUsTx, onStatsMarkerResponsePDUsTx, std::uint64_t)
      VASK_STATE(debugLastRxTime, double)
      VASK_STATE(debugMuxReason, Vask::String8)
      VASK_STATE(debugActorChurnCount, std::uint64_t)
      VASK_STATE(debugPartnerChurnCount, std::uint64_t)
      VASK_STATE(debugActorSyncTransitionCount, std::uint64_t)
      VASK_STATE(debugPartnerSyncTransitionCount, std::uint64_t)
      VASK_STATE(debugActorChangeCount, std::uint64_t)
      VASK_STATE(debugPartnerChangeCount, std::uint64_t));
};

// What the engine publishes.
class LacpCounters : public Vask::Entity {
   VASK_ATTRIBUTES(LacpCounters, Vask::Entity,
      VASK_CHILDREN(portCounters, onPortCounters, Brix::IntfId, LacpIntfCounters));
};

namespace Input {

// What the LACPDU sender publishes: statsLACPDUsTx alone.
class LacpCounters : public Lacp::LacpCounters {
   VASK_ATTRIBUTES(LacpCounters, Lacp::LacpCounters);
};

} // namespace Input
} // namespace Lacp
