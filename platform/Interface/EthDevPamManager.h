// Packet access by interface. An agent enters the interfaces that it wants in one directory, and
// finds the packet access of each in another for as long as the interface has a device. The answer
// may come inside the request.
#pragma once

#include "Brix/EthDevPam.h"
#include "Interface/IntfStatusManager.h"

namespace Interface {

class PamDesiredIntfDir : public Vask::Entity {
   VASK_ATTRIBUTES(PamDesiredIntfDir, Vask::Entity,
      VASK_MAP(intfDesired, onIntfDesired, Brix::IntfId, bool));
};

class EthDevPamCollection : public Vask::Entity {
   VASK_ATTRIBUTES(EthDevPamCollection, Vask::Entity,
      VASK_MAP(intfPam, onIntfPam, Brix::IntfId, Vask::Ptr<Brix::Pam>));
};

class EthDevPamManager : public Vask::PtrInterface {
   struct VaskDesiredIntfDir : Vask::Watcher<const PamDesiredIntfDir, EthDevPamManager> {
      using Watcher::Watcher;
      void onIntfDesired(Brix::IntfId intfId) override { owner().handleIntf(intfId); }
   };
   struct VaskDeviceIntfStatusDir : Vask::Watcher<const DeviceIntfStatusDir, EthDevPamManager> {
      using Watcher::Watcher;
      void onIntfStatusAndDeviceName(Brix::IntfId intfId) override { owner().handleDevice(intfId); }
   };

   VASK_COMPONENT(EthDevPamManager, Vask::PtrInterface,
      VASK_WATCHED_INPUT(desiredIntfDir, VaskDesiredIntfDir)
      VASK_INPUT(pamCollection, Vask::Ptr<EthDevPamCollection>)
      VASK_WATCHED_INPUT(deviceIntfStatusDir, VaskDeviceIntfStatusDir)
      // The settings of the sockets that are opened from now on.
      VASK_STATE(ethProtocol, std::uint16_t)
      VASK_STATE(groupAddr, Brix::EthAddr)
      VASK_DERIVED(sockPrio, std::uint32_t, sockPrio_)
      // This platform has no socket that interfaces share, so each gets its own either way.
      VASK_STATE(perIntfSocket, bool)
      VASK_DERIVED(enabled, bool, enabled_));

   explicit EthDevPamManager(Inputs inputs) : inputs_(std::move(inputs)) {}
   // Closes every socket, but leaves the collection as it is: its readers would react.
   ~EthDevPamManager() override;

   void filterIs(Brix::PacketFilter filter) { filter_ = filter; }
   void sockPrioIs(std::uint32_t priority);
   // Nothing is open unless the manager is enabled.
   void enabledIs(bool enabled);

private:
   void handleIntf(Brix::IntfId intfId);
   void handleDevice(Brix::IntfId intfId);
   void open(Brix::IntfId intfId);
   void close(Brix::IntfId intfId);

   Brix::PacketFilter filter_;
   std::uint32_t sockPrio_ = 0;
   bool enabled_ = false;
   Vask::Collection<Brix::IntfId, Vask::Ptr<Brix::EthDevPam>> opened_;
};

} // namespace Interface
