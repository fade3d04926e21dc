// The entities that a switch shares with its agent, under the names by which the agent takes them.
// They outlive the agent. Script paths start here.
#pragma once

#include "Bridging/Config.h"
#include "Errdisable/CauseStatus.h"
#include "EthIntf/EthIntf.h"
#include "Hardware/LagConfig.h"
#include "Lacp/Config.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "Lag/Debug.h"
#include "Lag/Input.h"

// An entity that is there from the start, named after its attribute.
// clang-format off
#define HOST_ENTITY(name, T) \
   ((), (), \
    (VASK_STORAGE_(const Vask::Ptr<T> name##_ = Vask::make<T>(#name)) \
     Vask::Ptr<T> name() const { return name##_; }), \
    (type.fixed(#name, &Self::name);))
// clang-format on

namespace Host {

class AgentInputs : public Vask::Entity {
   VASK_ATTRIBUTES(AgentInputs, Vask::Entity,
      HOST_ENTITY(inputIntf, Vask::Dir)
      HOST_ENTITY(inputConfig, Vask::Dir)
      HOST_ENTITY(inputStatus, Vask::Dir)
      HOST_ENTITY(inputDevname, Vask::Dir)
      HOST_ENTITY(hwInputConfig, Vask::Dir)
      HOST_ENTITY(ethLagIntfConfigDir, Interface::EthLagIntfConfigDir)
      HOST_ENTITY(ethLagIntfStatusDir, Lag::Input::EthLagIntfStatusDir)
      HOST_ENTITY(finalEthLagIntfStatusDir, Interface::EthLagIntfStatusDir)
      HOST_ENTITY(ethLagIntfStatusLocalDir, Interface::EthLagIntfStatusLocalDir)
      HOST_ENTITY(ethIntfConfigDir, Interface::EthIntfConfigDir)
      HOST_ENTITY(ethIntfStatusDir, Interface::EthIntfStatusDir)
      HOST_ENTITY(allIntfConfigDir, Interface::AllIntfConfigDir)
      HOST_ENTITY(allIntfStatusDir, Interface::AllIntfStatusDir)
      HOST_ENTITY(allIntfStatusLocalDir, Interface::AllIntfStatusLocalDir)
      HOST_ENTITY(allIntfNamespaceConfigDir, Interface::AllIntfNamespaceConfigDir)
      HOST_ENTITY(globalIntfConfig, Interface::GlobalIntfConfig)
      HOST_ENTITY(config, Lag::Config)
      HOST_ENTITY(status, Lag::Status)
      HOST_ENTITY(lagDebugDir, Lag::Debug)
      HOST_ENTITY(hwConfig, Hardware::Lag::Config)
      HOST_ENTITY(bridgingConfig, Bridging::Config)
      HOST_ENTITY(bridgingHwCapabilities, Bridging::HwCapabilities)
      HOST_ENTITY(agentStatus, Lag::Agent::Status)
      HOST_ENTITY(inputStatusDir, Lag::Input::Status)
      HOST_ENTITY(lacpConfig, Lacp::Config)
      HOST_ENTITY(lacpCliConfig, Lacp::CliConfig)
      HOST_ENTITY(lacpStatus, Lacp::LacpStatus)
      HOST_ENTITY(lacpCounter, Lacp::LacpCounters)
      HOST_ENTITY(lacpOverrideDir, Lag::Input::LacpOverrideDir)
      HOST_ENTITY(ethPhyIntfConfigDir, Interface::AllEthPhyIntfConfigDir)
      HOST_ENTITY(ethPhyIntfStatusDir, Interface::AllEthPhyIntfStatusDir)
      HOST_ENTITY(lagDisabledIntfDir, Errdisable::CauseStatus)
      VASK_DERIVED(sysname, Vask::String8, name())
      VASK_DERIVED(globalDir, Vask::Ptr<Vask::Dir>, Vask::globalDir()->entity<Vask::Dir>(name()))
      HOST_ENTITY(ethIntfVrfSmHelper, EthIntf::EthIntfVrfSmHelper));
};

} // namespace Host
