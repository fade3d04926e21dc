// The entry to the LAG side, and its wiring.
//
// The host creates a Root by type name and sets its `agent` with the entities to work on. That
// builds the creator, which builds every component. Each component starts with a pass over what
// exists already, so their order loses nothing, and from then on only components react.
#include "EthIntf/EthIntf.h"
#include "Interface/IntfStatusManager.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "LacpFallbackModeAgent.h"
#include "LagCounters.h"
#include "LagErrdisable.h"
#include "TrunkdAttributes.h"
#include "TrunkdAttributesAddr.h"
#include "TrunkdAttributesDevice.h"
#include "TrunkdAttributesMtu.h"
#include "TrunkdInput.h"
#include "TrunkdInputLag.h"
#include "TrunkdInputPort.h"
#include "TrunkdMembers.h"
#include "TrunkdMembersMapping.h"
#include "TrunkdModeSelector.h"
#include "TrunkdOutput.h"
#include "TrunkdOutputLinkUp.h"
#include "TrunkdOutputReasons.h"
#include "Ulvo/TimerWheel.h"
#include "Vask/Register.h"

namespace Lag::Agent {

// Builds the agent's working parts in one pass and connects them through shared directories.
// Producers' directories go through the input selectors into one final status or configuration.
// The components read those and the member map, and put this agent's own results into the
// contribution directories, which are themselves among the selectors' sources. The constructor
// runs the whole pass. Each step hands over children made by earlier steps, so a step that uses a
// child must come after the one that creates it.
class AgentCreator : public Vask::Entity {
   // An entry x is read as x(), and a child or state is set with xIs(...). The inputs here are
   // plain ones, with no watcher class attached, so the creator only passes them on; reacting to
   // changes inside them is left to the children.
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
      VASK_CHILD(linkStatusReactor, LinkStatusReactor)
      VASK_CHILD(deviceIntfStatusDir, Interface::DeviceIntfStatusDir)
      VASK_CHILD(localDeviceIntfStatusDir, Interface::DeviceIntfStatusDir)
      VASK_CHILD(kernelOperStateRoot, KernelOperState::Root)
      VASK_CHILD(intfStatusManager, Interface::IntfStatusManager)
      VASK_CHILD(localIntfStatusManager, Interface::LagLocalDeviceIntfStatusManager)
      VASK_CHILD(mngdIntfStatusDir, Interface::ManagedIntfStatusDir)
      VASK_CHILD(ethLagIntfConfigDirReactor, EthLagIntfConfigDirReactor)
      VASK_CHILD(lagToPhyMappingSm, LagToPhyMappingSm)
      VASK_CHILD(lacpIntfLagConfigCleanupSm, LacpIntfLagConfigCleanupSm)
      VASK_CHILD(elisdCounterReactor, ELISDCounterReactor)
      VASK_CHILD(lagMtuReactor, LagMtuReactor)
      VASK_CHILD(lagAddrReactor, LagAddrReactor)
      VASK_CHILD(lagKernelDeviceNameAndOperStateReactor, LagKernelDeviceNameAndOperStateReactor)
      VASK_CHILD(lagOperStatusDirSm, LagOperStatusDirSm)
      VASK_CHILD(errdisableSm, ErrdisableSm)
      VASK_CHILD(reasonSm, ReasonsSmDir)
      VASK_CHILD(setMembersSm, SetMembersSm)
      VASK_CHILD(lagActivateMembersSm, LagActivateMembersSm)
      VASK_CHILD(lagConfigDirModeReactor, LagConfigDirModeReactor)

      VASK_STATE(initialized, bool)
      // A second run finds every child with the same inputs, and keeps it.
      VASK_FUNCTION(void, handleInitialized, ()));

   // The wiring runs inside the constructor, so whatever it reads has to be in the argument
   // already. The inputs are moved into place before the body starts, which is why the call can
   // use them.
   explicit AgentCreator(Inputs inputs) : Entity("Trunkd"), inputs_(std::move(inputs)) {
      handleInitialized();
   }

private:
   void createInputSelectors();
   void createLacpConfigReactors();
   void createLinkUpRecorder();
   void createDeviceViews();
   // Unlike the other steps, this one is called from createDeviceViews and not from
   // handleInitialized.
   void createKernelOperState();
   void createMemberMap();
   void createDecisionCleanup();
   void createCounters();
   void createAttributes();
   void createErrdisable();
   void createReasons();
   void createMemberSelection();
   void createModeSelector();
   void createFallback();
};

class Root : public Vask::Entity {
   VASK_ATTRIBUTES(Root, Vask::Entity,
      VASK_CHILD(agent, AgentCreator));
};

VASK_REGISTER(AgentCreator);
// The host asks for this class by its type name, so a rename here has to be matched there.
VASK_REGISTER(Root);

// The first two children, the selectors, the device views and the member map come early because
// later steps take them as inputs. The steps after the member map create components that nothing
// else in this class refers to, so among themselves they depend only on what was built before
// them.
void AgentCreator::handleInitialized() {
   // Four components share this one wheel: the counters, the member selection, the mode selector
   // and the fallback reactor. It has to exist before the first of them is built.
   timerWheelIs({.tickMsecs = Ulvo::standardTickMsecs});
   // Needed by the managed status selector in the next step, and again by the VRF helper at the
   // very end.
   mngdIntfStatusDirIs("Lag Managed Intfs");
   createInputSelectors();
   createLacpConfigReactors();
   createLinkUpRecorder();
   createDeviceViews();
   createMemberMap();
   createDecisionCleanup();
   // Set midway, so the flag does not tell that the wiring is finished: the counters and
   // everything after them are built while it is already true.
   initializedIs(true);
   createCounters();
   createAttributes();
   createErrdisable();
   createReasons();
   createMemberSelection();
   createModeSelector();
   createFallback();
   // The helper is optional, and without one this step is skipped. It comes last, when the
   // selector that was given the managed directory and all other components are in place.
   if (ethIntfVrfSmHelper()) {
      ethIntfVrfSmHelper()->doStartSm(mngdIntfStatusDir());
   }
}

// Five selectors each join one producers' directory to the object that the rest of the agent
// reads, for example inputConfig to config. The managed status selector differs: it starts from
// the final port-channel status, which is itself another selector's target.
void AgentCreator::createInputSelectors() {
   configInputSelectorIs({.inputDir = inputConfig(), .config = config()});
   statusInputSelectorIs({.inputDir = inputIntf(), .status = finalEthLagIntfStatusDir()});
   mngdIntfStatusSelectorIs({
      .lagIntfStatusDir = finalEthLagIntfStatusDir(),
      .managedIntfStatusDir = mngdIntfStatusDir(),
   });
   lagStatusInputSelectorIs({.inputDir = inputStatus(), .status = status()});
   hardwareLagInputSelectorIs({.inputDir = hwInputConfig(), .config = hwConfig()});
   // Shares its target with statusInputSelector: the device names come from a directory of their
   // own but end up in the same final port-channel status. A change to either selector therefore
   // has to leave the other's part of that status alone.
   deviceNameInputSelectorIs({.inputDir = inputDevname(), .status = finalEthLagIntfStatusDir()});
}

void AgentCreator::createLacpConfigReactors() {
   // Both reactors in this step are given the same lacpConfig, this one with the ports'
   // configuration and the CLI settings, the next one with the override directory and the bridging
   // configuration.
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

void AgentCreator::createLinkUpRecorder() {
   linkStatusReactorIs({
      .lagDebugDir = lagDebugDir(),
      .ethPhyIntfStatusDir = ethPhyIntfStatusDir(),
   });
}

// Keeps two separate kernel views, a general and a local one. Each gets its own status manager
// over the same two interface directories, so the managers differ only in the view they are given.
// Both views must exist before createAttributes passes them on.
void AgentCreator::createDeviceViews() {
   deviceIntfStatusDirIs("disd");
   localDeviceIntfStatusDirIs("ldisd");
   createKernelOperState();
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

void AgentCreator::createKernelOperState() {
   const auto root = kernelOperStateRootIs("kosr");
   // The state machine works on directories that belong to the same root, so they are created
   // right in its argument list. Braced initialisers are evaluated from left to right, so both
   // directories are there before kosm is made.
   root->intfStatusOperStatusSmIs({
      .intfStatusDir = root->intfStatusDirIs("intfStatusDir"),
      .intfStatusLocalDir = root->intfStatusLocalDirIs("intfStatusLocalDir"),
      .kosm = root->kosmIs({}),
   });
}

// The map from port-channel to member ports is one object shared by two components: the first is
// given the port-channels' configuration, the second the ports' configuration. Most later steps
// take the map as an input, which is why it is built before them.
void AgentCreator::createMemberMap() {
   lagIntfPhyConfigDirIs("inversePhyConfig");
   ethLagIntfConfigDirReactorIs({
      .ethLagIntfConfigDir = ethLagIntfConfigDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lagDebugDir = lagDebugDir(),
      .lacpConfig = lacpConfig(),
   });
   lagToPhyMappingSmIs({
      .ethIntfStatusDir = ethIntfStatusDir(),
      .lagConfig = config(),
      .inputStatusDir = inputStatusDir(),
      .lagDebugDir = lagDebugDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
   });
}

// Judges by the member map, which must be complete by now.
void AgentCreator::createDecisionCleanup() {
   lacpIntfLagConfigCleanupSmIs({
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lacpConfig = lacpConfig(),
   });
}

void AgentCreator::createCounters() {
   // The wheel is passed under another name here; periodicCounterUpdate is the same shared timer
   // as everywhere else.
   elisdCounterReactorIs({
      .statusDir = finalEthLagIntfStatusDir(),
      .periodicCounterUpdate = timerWheel(),
      .globalIntfConfig = globalIntfConfig(),
   });
}

// Look at the value and not only at the field name when changing this step. The statusDir of the
// MTU and device name reactors is the final status, while that of the address reactor is this
// agent's own contribution. The lagIntfStatusDir of the last component is the contribution too.
void AgentCreator::createAttributes() {
   lagMtuReactorIs({
      .configDir = ethLagIntfConfigDir(),
      .statusDir = finalEthLagIntfStatusDir(),
      .statusLocalDir = ethLagIntfStatusLocalDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .bridgingHwCapabilities = bridgingHwCapabilities(),
      .deviceIntfStatusDir = deviceIntfStatusDir(),
   });
   lagAddrReactorIs({
      .statusDir = ethLagIntfStatusDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .brConfig = bridgingConfig(),
   });
   lagKernelDeviceNameAndOperStateReactorIs({
      .statusDir = finalEthLagIntfStatusDir(),
      .deviceIntfStatusDir = deviceIntfStatusDir(),
      .localDeviceIntfStatusDir = localDeviceIntfStatusDir(),
      .kernelOperStateRoot = kernelOperStateRoot(),
   });
   lagOperStatusDirSmIs({
      .lagIntfConfigDir = ethLagIntfConfigDir(),
      .lagIntfStatusDir = ethLagIntfStatusDir(),
      .ethPhyIntfStatusDir = ethPhyIntfStatusDir(),
   });
}

void AgentCreator::createErrdisable() {
   // Two similar names stand for different things: ethPhyIntfLagConfigDir is the ports' LAG
   // configuration, held in config, and ethPhyIntfConfigDir is the configuration of the physical
   // interfaces themselves.
   errdisableSmIs({
      .ethPhyIntfLagConfigDir = config(),
      .ethLagIntfConfigDir = ethLagIntfConfigDir(),
      .ethLagIntfStatusDir = finalEthLagIntfStatusDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lagDisabledIntfDir = lagDisabledIntfDir(),
      .ethPhyIntfConfigDir = ethPhyIntfConfigDir(),
   });
}

void AgentCreator::createReasons() {
   // Gets both sides of the LAG status: the final one as statusDir and this agent's own
   // contribution as lagInputStatus. Exchanging them would still look plausible, so keep the pairs
   // in mind.
   reasonSmIs({
      .statusDir = status(),
      .lagInputStatus = inputStatusDir(),
      .lagPhyConfigDir = lagIntfPhyConfigDir(),
      .lagConfigDir = config(),
   });
}

void AgentCreator::createMemberSelection() {
   // Here configDir and statusDir are about ports, while lagConfig and lagStatus are about
   // port-channels. The member map goes in as trunkdConfig. The status of the port-channels is
   // this agent's contribution, not the final one.
   setMembersSmIs({
      .configDir = config(),
      .statusDir = status(),
      .inputStatusDir = inputStatusDir(),
      .hwLagConfig = hwConfig(),
      .lagConfig = ethLagIntfConfigDir(),
      .lagStatus = ethLagIntfStatusDir(),
      .lagDebugDir = lagDebugDir(),
      .trunkdConfig = lagIntfPhyConfigDir(),
      .lacpConfig = lacpConfig(),
      .timerWheel = timerWheel(),
   });
}

void AgentCreator::createModeSelector() {
   // For port-channels and for ports alike, this gets the final status under the plain name and
   // the agent's contribution under the name with "Input" in it.
   lagActivateMembersSmIs({
      .lagIntfConfigDir = ethLagIntfConfigDir(),
      .lagIntfStatusDir = finalEthLagIntfStatusDir(),
      .lagIntfInputStatusDir = ethLagIntfStatusDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lagConfigDir = config(),
      .lagStatusDir = status(),
      .lagInputStatus = inputStatusDir(),
      .hwLagConfig = hwConfig(),
      .lacpConfig = lacpConfig(),
      .lacpStatus = lacpStatus(),
      .phyIntfStatusDir = ethPhyIntfStatusDir(),
      .timerWheel = timerWheel(),
   });
}

void AgentCreator::createFallback() {
   // The naming is the reverse of the mode selector's: lagStatusDir is the agent's own
   // contribution here, and the final status carries the word "final". The system's name and
   // directory are passed only to this component, which uses them in its search for the LACP
   // engine.
   lagConfigDirModeReactorIs({
      .configDir = ethLagIntfConfigDir(),
      .statusDir = ethLagIntfStatusDir(),
      .finalStatusDir = finalEthLagIntfStatusDir(),
      .lagIntfPhyConfigDir = lagIntfPhyConfigDir(),
      .lagConfigDir = config(),
      .finalLagStatusDir = status(),
      .lagStatusDir = inputStatusDir(),
      .lacpStatus = lacpStatus(),
      .lacpCounter = lacpCounter(),
      .timerWheel = timerWheel(),
      .sysname = sysname(),
      .sysdir = globalDir(),
   });
}

} // namespace Lag::Agent
