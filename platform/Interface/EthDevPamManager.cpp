// Opens and closes the packet access of the interfaces that are wanted.
#include "Interface/EthDevPamManager.h"

#include <system_error>

#include "Vask/Register.h"

namespace Interface {

VASK_REGISTER(PamDesiredIntfDir);
VASK_REGISTER(EthDevPamCollection);
VASK_REGISTER(EthDevPamManager);

EthDevPamManager::~EthDevPamManager() {
   for (const auto& pam : opened_.values()) {
      pam->enabledIs(false);
   }
}

void EthDevPamManager::sockPrioIs(std::uint32_t priority) {
   constexpr std::uint32_t highest = 15;
   if (priority > highest) {
      throw Vask::RangeException("EthDevPamManager::sockPrio < 0 or > 15 not allowed");
   }
   sockPrio_ = priority;
}

void EthDevPamManager::enabledIs(bool enabled) {
   enabled_ = enabled;
   for (const auto intfId : desiredIntfDir()->intfDesired().keys()) {
      handleIntf(intfId);
   }
}

void EthDevPamManager::handleIntf(Brix::IntfId intfId) {
   if (!enabled_ || !desiredIntfDir()->intfDesired(intfId)) {
      close(intfId);
   } else if (!opened_.contains(intfId)) {
      open(intfId);
   }
}

// Another device, or another incarnation of the interface, gets a packet access of its own.
void EthDevPamManager::handleDevice(Brix::IntfId intfId) {
   close(intfId);
   handleIntf(intfId);
}

void EthDevPamManager::open(Brix::IntfId intfId) {
   const auto device = deviceIntfStatusDir()->intfStatusAndDeviceName(intfId).deviceName;
   const auto pam = Brix::EthDevPam::EthDevPamIs(device);
   if (!pam) {
      return;
   }
   pam->ethProtocolIs(ethProtocol());
   pam->filterIs(filter_);
   pam->groupAddrIs(groupAddr());
   pam->sockPrioIs(sockPrio());
   try {
      pam->enabledIs(true);
   } catch (const std::system_error& error) {
      Vask::diagnose(intfId.stringValue() + " has no packet access: " + error.what());
      return;
   }
   opened_.store(intfId, pam);
   pamCollection()->intfPamIs(intfId, pam);
}

void EthDevPamManager::close(Brix::IntfId intfId) {
   if (const auto pam = opened_.value(intfId)) {
      pam->enabledIs(false);
      opened_.erase(intfId);
      pamCollection()->intfPamDel(intfId);
   }
}

} // namespace Interface
