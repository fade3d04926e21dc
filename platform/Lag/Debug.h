// When things happened to ports and port-channels. Others create the entries; the agent fills them.
#pragma once

#include "Brix/IntfId.h"

namespace Lag {

// A port joined or left a port-channel's members.
struct DebugMemberActiveTime {
   Brix::IntfId member{};
   double time = 0;
   bool active = false;

   VASK_FIELDS(DebugMemberActiveTime, member, time, active);
};

class EthLagIntfDebugStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthLagIntfDebugStatus, Brix::IntfEntity,
      VASK_STATE(configTime, double)
      // A queue, by running number.
      VASK_MAP(debugMemberActiveCount, onDebugMemberActiveCount, std::uint32_t,
               DebugMemberActiveTime));

   void debugMemberActiveCountEnq(const DebugMemberActiveTime& event) {
      debugMemberActiveCountIs(tail_++, event);
   }
   void debugMemberActiveCountDeq() { debugMemberActiveCountDel(head_++); }

private:
   std::uint32_t head_ = 0;
   std::uint32_t tail_ = 0;
};

class EthPhyIntfLagDebugStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthPhyIntfLagDebugStatus, Brix::IntfEntity,
      VASK_STATE(configTime, double)
      VASK_STATE(linkUpTime, double));
};

class Debug : public Vask::Entity {
   VASK_ATTRIBUTES(Debug, Vask::Entity,
      VASK_CHILDREN(lagIntf, onLagIntf, Brix::IntfId, EthLagIntfDebugStatus)
      VASK_CHILDREN(phyIntf, onPhyIntf, Brix::IntfId, EthPhyIntfLagDebugStatus)
      // When each port-channel's LACP system id last changed.
      VASK_MAP(lagSysIdOverrideTime, onLagSysIdOverrideTime, Brix::IntfId, double));
};

} // namespace Lag
