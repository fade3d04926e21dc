// One heading for the switch and one for each port-channel, then a table of its configured ports.
#include "Show.h"

#include <algorithm>
#include <iomanip>

#include "Vask/Activity.h"
#include "Vask/Path.h"

namespace Host {
namespace {

using Interface::LagFallbackType;
using Row = std::vector<std::string>;

// The first row fixes the number of columns, so there must be at least one row, and no later row
// may have more cells than it. The first pass finds the widest cell of each column; the second
// pads to it.
void printTable(std::ostream& out, const std::vector<Row>& rows) {
   std::vector<std::size_t> widths(rows.front().size());
   for (const auto& row : rows) {
      for (std::size_t i = 0; i < row.size(); ++i) {
         widths[i] = std::max(widths[i], row[i].size());
      }
   }
   for (const auto& row : rows) {
      std::string line;
      for (std::size_t i = 0; i < row.size(); ++i) {
         line += "  " + row[i] + std::string(widths[i] - row[i].size(), ' ');
      }
      // The padding of the last cell is cut off, so an empty Reason leaves no trailing blanks. A
      // line of nothing but blanks becomes empty, since npos + 1 is 0.
      out << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
   }
}

bool isLacp(const Interface::EthLagIntfConfig& config) {
   return config.mode() == Interface::LagMode::lagModeLacp;
}

// The status may be null for a channel that has none published; it then reads as down, or as shut
// down if the configuration disables it.
std::string heading(const Interface::EthLagIntfConfig& config,
                    const Interface::EthLagIntfStatus* status) {
   Row words = {config.name(), isLacp(config) ? "LACP" : "static"};
   if (status && status->operStatus() == Interface::IntfOperStatus::intfOperUp) {
      words.emplace_back("up");
      // Dividing as a double keeps the fraction: a speed of 2500 gives 2.5, where integer division
      // would give 2.
      words.push_back(Vask::valueToStrep(double(status->speed()) / 1000) + " Gb/s");
   } else {
      words.emplace_back(config.enabled() ? "down" : "shut down");
   }
   if (config.minLinks() != 0) {
      words.push_back("min-links " + std::to_string(config.minLinks()));
   }
   if (config.fallback() != LagFallbackType::fallbackNone) {
      // The configuration says which fallback is wanted, the status whether one is in force. The
      // words for the kind come from the configuration in both cases.
      const bool active = status && status->fallbackEnabled() != LagFallbackType::fallbackNone;
      const std::string kind =
         config.fallback() == LagFallbackType::fallbackStatic ? "static" : "individual";
      words.push_back(active ? "in " + kind + " fallback" : kind + " fallback configured");
   }
   return Vask::join(words, "  ");
}

// A receive machine in any state but current decides the text alone. For a current one the order
// of the tests matters: standby hides waiting, and waiting hides the synchronization.
std::string lacpState(const Lacp::LacpIntfStatus& status) {
   using enum Lacp::RxSmState;
   switch (status.rxSmState()) {
   case rxSmCurrent_: break;
   case rxSmExpired_: return "expired";
   case rxSmDefaulted_: return "defaulted";
   case rxSmLacpDisabled_: return "LACP off";
   case rxSmInitialize_:
   case rxSmPortDisabled_: return "port disabled";
   }
   if (status.selected() == Lacp::SelectedState::STANDBY) {
      return "current, standby";
   }
   if (status.muxSmState() == Lacp::MuxSmState::muxSmWaiting_) {
      return "current, waiting";
   }
   // Both ends must agree: if our side is synchronized and the partner's state lacks the flag, the
   // port is still out of sync.
   const bool inSync =
      status.actorSynchronized() && status.partnerState().has(Lacp::LacpState::synchronization);
   return inSync ? "current, in sync" : "current, out of sync";
}

// A dash stands for a partner not heard from: its values are defaults, or the port is disabled.
std::string partner(const Lacp::LacpIntfStatus& status) {
   if (status.partnerDefaulted() || status.rxSmState() == Lacp::RxSmState::rxSmPortDisabled_) {
      return "-";
   }
   return Vask::valueToStrep(status.partnerPort().system) + '/' +
          std::to_string(status.partnerPort().port);
}

std::string link(const AgentInputs& state, Brix::IntfId port) {
   const auto status = state.ethPhyIntfStatusDir()->intfStatus(port);
   if (status && status->linkStatus() == Interface::LinkStatus::linkUp) {
      return "up";
   }
   // Being error-disabled shows only while the link is not up, as the test above returns first. A
   // port without a status counts as down.
   return state.lagDisabledIntfDir()->intfStatus().contains(port) ? "error-disabled" : "down";
}

// The cells must match the headings that show() chooses by the same `lacp` test: six for an LACP
// channel, four for a static one.
Row portRow(const AgentInputs& state, const Interface::EthLagIntfStatus* lag, bool lacp,
            Brix::IntfId port) {
   const auto outcome = state.status()->phyIntf(port);
   Row row = {port.stringValue(), link(state, port)};
   // Membership is read from the published status, so a port that is configured but not taken in
   // falls to the other branch.
   if (lag && lag->member(port)) {
      row.emplace_back(lag->membersAreActive() ? "active" : "standby");
   } else {
      // A switchport without link forwards nothing, whatever the fallback.
      const bool individual = outcome && outcome->fallbackIndividual() && row[1] == "up";
      // The test above reads the link text back from row[1], so the link cell must stay the second
      // one.
      row.emplace_back(individual ? "individual" : "-");
   }
   if (lacp) {
      const auto status = state.lacpStatus()->portStatus(port);
      row.push_back(status ? lacpState(*status) : "-");
      row.push_back(status ? partner(*status) : "-");
   }
   row.push_back(outcome ? outcome->reason() : "");
   // A reason may run over several lines, and a line break inside a cell would tear the table
   // apart.
   std::replace(row.back().begin(), row.back().end(), '\n', ' ');
   return row;
}

std::string vlan(Bridging::VlanIdOrAnyOrNone vlanId) {
   if (vlanId.isNone()) {
      return "untagged";
   }
   return vlanId.isAny() ? "any" : std::to_string(vlanId.value);
}

// The reflector is not the agent's, so its status is read by name.
void showReflector(std::ostream& out, Switch& state) {
   // Without configured ports even the heading is left out, so a switch that runs no reflector
   // prints nothing here.
   const auto& ports = state.reflector().ports();
   if (ports.empty()) {
      return;
   }
   out << "Reflector\n";
   std::vector<Row> rows = {{"Port", "Link", "VLAN", "State"}};
   for (const auto& [port, config] : ports) {
      const std::string status = "reflectorStatus.lacpReflectorStatus[" + port.stringValue() + "].";
      const auto text = [&](const std::string& attribute) {
         return Vask::Path(&state, status + attribute).text();
      };
      std::string now = "stopped";
      // While the reflector is stopped the status is not read at all, and each port shows as
      // stopped. A port that runs shows as answering until it is synchronized.
      if (state.reflector().running() && text("running") == "true") {
         now = text("synchronized") == "true" ? "in sync" : "answering";
      }
      rows.push_back({port.stringValue(), link(state, port), vlan(config.vlanId), now});
   }
   printTable(out, rows);
}

} // namespace

void show(std::ostream& out, Switch& state) {
   // The time is formatted in a stream of its own, so that `fixed` and the precision do not stick
   // to the caller's `out`.
   std::ostringstream time;
   time << std::fixed << std::setprecision(1) << Vask::activityManager().clock().elapsed();
   out << state.name() << "  " << state.bridgingConfig()->bridgeMacAddr() << "  at " << time.str()
       << " s\n";

   // The agent's configuration maps a port to its channel; the tables need the reverse. Ports
   // without a channel are left out here and so appear in no channel's table.
   std::map<Brix::IntfId, std::vector<Brix::IntfId>> portsOf;
   for (const auto& [port, member] : state.config()->phyIntf()) {
      if (member->lag()) {
         portsOf[member->lag()->intfId()].push_back(port);
      }
   }
   for (const auto& [lag, config] : state.ethLagIntfConfigDir()->intfConfig()) {
      const auto status = state.finalEthLagIntfStatusDir()->intfStatus(lag);
      out << heading(*config, status.get()) << '\n';
      std::vector<Row> rows = {isLacp(*config)
                                  ? Row{"Port", "Link", "Member", "LACP state", "Partner", "Reason"}
                                  : Row{"Port", "Link", "Member", "Reason"}};
      for (const auto port : portsOf[lag]) {
         rows.push_back(portRow(state, status.get(), isLacp(*config), port));
      }
      // The heading is always the first row, so a single row means a channel without ports.
      rows.size() > 1 ? printTable(out, rows) : void(out << "  no ports\n");
   }
   showReflector(out, state);
}

} // namespace Host
