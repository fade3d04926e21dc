// The entry to the LAG side, and its wiring.
//
// The host creates a Root by type name and sets its `agent` with the entities to work on. That
// builds the creator, which builds every component. Each component starts with a pass over what
// exists already, so their order loses nothing, and from then on only components react.
#include "Errdisable/CauseStatus.h"
#include "EthIntf/EthIntf.h"
#include "Interface/IntfStatusManager.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "TrunkdInput.h"
#include "TrunkdInputLag.h"
#include "TrunkdInputPort.h"
#include "TrunkdOutput.h"
#include "Ulvo/TimerWheel.h"
#include "Vask/Register.h"

namespace Lag::Agent {

class AgentCreator : public Vask::Entity {
   VASK_COMPONENT(AgentCreator, Vask::Entity,
      // The five directories in which producers publish.
      VASK_INPUT(inputIntf, Vask::Ptr<Vask::Dir>)
      VASK_INPUT(inputConfig, Vask::Ptr<Vask::Dir>)
      VASK_INPUT(inputStatus, Vask::Ptr<Vask::Dir>)
      VASK_INPUT(inputDevname, Vask::Ptr<Vask::Dir>)
      VASK_INPUT(hwInputConfig, Vask::Ptr<Vask::Dir>)
      // Interfaces. ethLagIntfStatusDir is this agent's own contribution to inputIntf.
      VASK_INPUT(ethLagIntfConfigDir, Vask::Ptr<Interface::EthLagIntfConfigDir>)
      VASK_INPUT(ethLagIntfStatusDir, Vask::Ptr<Lag::Input::EthLagIntfStatusDir>)
      VASK_INPUT(finalEthLagIntfStatusDir, Vask::Ptr<Interface::EthLagIntfStatusDir>)
      VASK_INPUT(ethLagIntfStatusLocalDir, Vask::Ptr<Interface::EthLagIntfStatusLocalDir>)
      VASK_INPUT(ethIntfConfigDir, Vask::Ptr<Interface::EthIntfConfigDir>)
      VASK_INPUT(ethIntfStatusDir, Vask::Ptr<Interface::EthIntfStatusDir>)
      VASK_INPUT(allIntfConfigDir, Vask::Ptr<Interface::AllIntfConfigDir>)
      VASK_INPUT(allIntfStatusDir, Vask::Ptr<Interface::AllIntfStatusDir>)
      VASK_INPUT(allIntfStatusLocalDir, Vask::Ptr<Interface::AllIntfStatusLocalDir>)
      VASK_INPUT(allIntfNamespaceConfigDir, Vask::Ptr<Interface::AllIntfNamespaceConfigDir>)
      VASK_INPUT(globalIntfConfig, Vask::Ptr<Interface::GlobalIntfConfig>)
      // LAG state. inputStatusDir is this agent's own contribution to inputStatus.
      VASK_INPUT(config, Vask::Ptr<Lag::Config>)
      VASK_INPUT(status, Vask::Ptr<Lag::Status>)
      VASK_INPUT(lagDebugDir, Vask::Ptr<Lag::Debug>)
      VASK_INPUT(hwConfig, Vask::Ptr<Hardware::Lag::Config>)
      VASK_INPUT(bridgingConfig, Vask::Ptr<Bridging::Config>)
      VASK_INPUT(bridgingHwCapabilities, Vask::Ptr<const Bridging::HwCapabilities>)
      VASK_INPUT(agentStatus, Vask::Ptr<Lag::Agent::Status>)
      VASK_INPUT(inputStatusDir, Vask::Ptr<Lag::Input::Status>)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_INPUT(lacpCliConfig, Vask::Ptr<Lacp::CliConfig>)
      VASK_INPUT(lacpStatus, Vask::Ptr<Lacp::LacpStatus>)
      VASK_INPUT(lacpCounter, Vask::Ptr<Lacp::LacpCounters>)
      VASK_INPUT(lacpOverrideDir, Vask::Ptr<Lag::Input::LacpOverrideDir>)
      VASK_INPUT(ethPhyIntfConfigDir, Vask::Ptr<Interface::AllEthPhyIntfConfigDir>)
      VASK_INPUT(ethPhyIntfStatusDir, Vask::Ptr<Interface::AllEthPhyIntfStatusDir>)
      VASK_INPUT(lagDisabledIntfDir, Vask::Ptr<Errdisable::CauseStatus>)
      // The system's name and its directory, through which the LACP engine is found.
      VASK_INPUT(sysname, Vask::String8)
      VASK_INPUT(globalDir, Vask::Ptr<const Vask::Dir>)
      VASK_INPUT(ethIntfVrfSmHelper, Vask::Ptr<EthIntf::EthIntfVrfSmHelper>)

      VASK_CHILD(timerWheel, Ulvo::TimerWheel)
      VASK_CHILD(lagIntfPhyConfigDir, Local)
      VASK_CHILD(configInputSelector, ConfigInputSelector)
      VASK_CHILD(statusInputSelector, StatusInputSelector)
      VASK_CHILD(mngdIntfStatusSelector, ManagedIntfStatusSelector)
      VASK_CHILD(lagStatusInputSelector, LagStatusInputSelector)
      VASK_CHILD(hardwareLagInputSelector, HardwareLagInputSelector)
      VASK_CHILD(deviceNameInputSelector, DeviceNameInputSelector)
      VASK_CHILD(lacpIntfConfigDirReactor, LacpIntfConfigDirReactor)
      VASK_CHILD(lacpOverrideDirReactor, LacpOverrideDirReactor)
      VASK_CHILD(deviceIntfStatusDir, Interface::DeviceIntfStatusDir)
      VASK_CHILD(localDeviceIntfStatusDir, Interface::DeviceIntfStatusDir)
      VASK_CHILD(intfStatusManager, Interface::IntfStatusManager)
      VASK_CHILD(localIntfStatusManager, Interface::LagLocalDeviceIntfStatusManager)
      VASK_CHILD(mngdIntfStatusDir, Interface::ManagedIntfStatusDir)
      VASK_CHILD(ethLagIntfConfigDirReactor, EthLagIntfConfigDirReactor)

      VASK_STATE(initialized, bool)
      // A second run finds every child with the same inputs, and keeps it.
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit AgentCreator(Inputs inputs) : Entity("Trunkd"), inputs_(std::move(inputs)) {
      handleInitialized();
   }

private:
   void createInputSelectors();
   void createLacpConfigReactors();
   void createDeviceViews();
   void createMemberMap();
};

class Root : public Vask::Entity {
   VASK_ATTRIBUTES(Root, Vask::Entity,
      VASK_CHILD(agent, AgentCreator));
};

VASK_REGISTER(AgentCreator);
VASK_REGISTER(Root);

void AgentCreator::handleInitialized() {
   timerWheelIs({.tickMsecs = 10});
   mngdIntfStatusDirIs("Lag Managed Intfs");
   createInputSelectors();
   createLacpConfigReactors();
   createDeviceViews();
   createMemberMap();
   initializedIs(true);
   if (ethIntfVrfSmHelper()) {
      ethIntfVrfSmHelper()->doStartSm(mngdIntfStatusDir());
   }
}

void AgentCreator::createInputSelectors() {
   configInputSelectorIs({.inputDir = inputConfig(), .config = config()});
   statusInputSelectorIs({.inputDir = inputIntf(), .status = finalEthLagIntfStatusDir()});
   mngdIntfStatusSelectorIs({
      .lagIntfStatusDir = finalEthLagIntfStatusDir(),
      .managedIntfStatusDir = mngdIntfStatusDir(),
   });
   lagStatusInputSelectorIs({.inputDir = inputStatus(), .status = status()});
   hardwareLagInputSelectorIs({.inputDir = hwInputConfig(), .config = hwConfig()});
   deviceNameInputSelectorIs({.inputDir = inputDevname(), .status = finalEthLagIntfStatusDir()});
}

void AgentCreator::createLacpConfigReactors() {
   lacpIntfConfigDirReactorIs({
      .lagConfig = config(),
      .lacpConfig = lacpConfig(),
      .lacpCliConfig = lacpCliConfig(),
      .phyIntfStatusDir = ethPhyIntfStatusDir(),
   });
   lacpOverrideDirReactorIs({
      .lacpOverrideDir = lacpOverrideDir(),
      .brConfig = bridgingConfig(),
      .lacpConfig = lacpConfig(),
      .lagDebugDir = lagDebugDir(),
   });
}

void AgentCreator::createDeviceViews() {
   deviceIntfStatusDirIs("disd");
   localDeviceIntfStatusDirIs("ldisd");
   intfStatusManagerIs({
      .allIntfStatusDir = allIntfStatusDir(),
      .allIntfStatusLocalDir = allIntfStatusLocalDir(),
      .kernelIntfStatusDir = deviceIntfStatusDir(),
   });
   localIntfStatusManagerIs({
      .allIntfStatusDir = allIntfStatusDir(),
      .allIntfStatusLocalDir = allIntfStatusLocalDir(),
      .kernelIntfStatusDir = localDeviceIntfStatusDir(),
   });
}

void AgentCreator::createMemberMap() {
   lagIntfPhyConfigDirIs("inversePhyConfig");
   ethLagIntfConfigDirReactorIs({
      .ethLagIntfConfigDir = ethLagIntfConfigDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lagDebugDir = lagDebugDir(),
      .lacpConfig = lacpConfig(),
   });
}

} // namespace Lag::Agent
