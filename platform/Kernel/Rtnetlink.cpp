// A request has a socket of its own and is answered before the call returns. Changes arrive on the
// monitor's socket; when the kernel has had to drop some, the monitor asks afresh for each device.
#include "Kernel/Rtnetlink.h"

#include <net/if.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/if.h>
#include <linux/rtnetlink.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <span>

#include "Vask/Activity.h"

namespace Kernel {
namespace {

using Bytes = std::span<const std::uint8_t>;

// ---- Messages ----------------------------------------------------------------------------------

// The value at the front of the bytes, with zeroes for what they lack.
template <class T>
T front(Bytes bytes) {
   T value{};
   std::copy_n(bytes.begin(), std::min(sizeof value, bytes.size()),
               reinterpret_cast<std::uint8_t*>(&value));
   return value;
}

Bytes behind(Bytes bytes, std::size_t size) {
   return bytes.subspan(std::min<std::size_t>(NLMSG_ALIGN(size), bytes.size()));
}

// Messages and attributes are laid out alike: a header whose length counts itself, then padding.
template <class Header, class Length>
void forEachRecord(Bytes bytes, Length Header::*length, const auto& visit) {
   for (;;) {
      const auto header = front<Header>(bytes);
      if (header.*length < sizeof header || header.*length > bytes.size()) {
         return;
      }
      visit(header, behind(bytes.first(header.*length), sizeof header));
      bytes = behind(bytes, header.*length);
   }
}

Link parseLink(Bytes body) {
   const auto info = front<ifinfomsg>(body);
   Link link{
      .index = info.ifi_index,
      .ethernet = info.ifi_type == ARPHRD_ETHER,
      .carrier = (info.ifi_flags & IFF_LOWER_UP) != 0,
   };
   forEachRecord(behind(body, sizeof info), &rtattr::rta_len, [&](rtattr attribute, Bytes value) {
      switch (attribute.rta_type) {
      case IFLA_ADDRESS: link.addr = front<Brix::EthAddr>(value); break;
      case IFLA_MTU: link.mtu = front<std::uint32_t>(value); break;
      case IFLA_OPERSTATE: link.operState = front<OperState>(value); break;
      default: break;
      }
   });
   return link;
}

// ---- Requests ----------------------------------------------------------------------------------

[[noreturn]] void failSocket(int error) {
   throw DeviceError(std::string("can't talk to the kernel about network devices: ") +
                     std::strerror(error));
}

int openSocket(std::uint32_t groups) {
   const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
   if (fd < 0) {
      failSocket(errno);
   }
   const sockaddr_nl address{
      .nl_family = AF_NETLINK, .nl_pad = 0, .nl_pid = 0, .nl_groups = groups};
   if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
      const int error = errno;
      close(fd);
      failSocket(error);
   }
   return fd;
}

// Hands on the messages of one datagram, and gives 0 or the reason why there was none.
int receive(int fd, const auto& visit) {
   std::array<std::uint8_t, 32768> buffer; // NOLINT(*-member-init): filled by the kernel
   const ssize_t size = recv(fd, buffer.data(), buffer.size(), 0);
   if (size < 0) {
      return errno;
   }
   forEachRecord(Bytes(buffer).first(size), &nlmsghdr::nlmsg_len, visit);
   return 0;
}

struct Answer {
   int error = 0;
   Link link{};
};

// RTM_GETLINK or RTM_SETLINK, for one device.
class Request {
public:
   Request(std::uint16_t type, int index) : type_(type), index_(index) {}

   Request& with(std::uint16_t attribute, const void* value, std::size_t size) {
      const rtattr header{.rta_len = std::uint16_t(RTA_LENGTH(size)), .rta_type = attribute};
      append(attributes_, &header, sizeof header);
      append(attributes_, value, size);
      return *this;
   }
   Request& with(std::uint16_t attribute, auto value) {
      return with(attribute, &value, sizeof value);
   }

   Answer send() const;

private:
   static void append(std::string& message, const void* data, std::size_t size) {
      message.append(static_cast<const char*>(data), size).append(NLMSG_ALIGN(size) - size, '\0');
   }
   std::string message() const;

   std::uint16_t type_;
   int index_;
   std::string attributes_;
};

std::string Request::message() const {
   ifinfomsg info{};
   info.ifi_index = index_;
   nlmsghdr header{};
   header.nlmsg_len = NLMSG_SPACE(sizeof info) + attributes_.size();
   header.nlmsg_type = type_;
   // The answer to a question is the device, and that to a change an acknowledgement.
   header.nlmsg_flags = NLM_F_REQUEST | (type_ == RTM_SETLINK ? NLM_F_ACK : 0);

   std::string message;
   append(message, &header, sizeof header);
   append(message, &info, sizeof info);
   return message + attributes_;
}

// The kernel serves a request inside send(), so its answer is there at once.
Answer Request::send() const {
   Answer answer;
   const auto take = [&](const nlmsghdr& header, Bytes body) {
      if (header.nlmsg_type == NLMSG_ERROR) {
         answer.error = -front<nlmsgerr>(body).error;
      } else {
         answer.link = parseLink(body);
      }
   };
   const std::string request = message();
   const int fd = openSocket(0);
   const int error = ::send(fd, request.data(), request.size(), 0) < 0 ? errno : receive(fd, take);
   close(fd);
   if (error != 0) {
      failSocket(error);
   }
   return answer;
}

[[noreturn]] void fail(const std::string& name, const std::string& action, int error) {
   const std::string device = "network device " + Vask::valueToStrep(name);
   if (error == ENODEV) {
      throw DeviceError("there is no " + device + "; create it, or take one that 'ip link' lists");
   }
   const std::string advice = error == EPERM ? "; this takes CAP_NET_ADMIN: run as root, or in a "
                                               "network namespace of your own ('unshare -rn')"
                                             : "";
   throw DeviceError("can't " + action + " " + device + ": " + std::strerror(error) + advice);
}

// The kernel would cut a name short at a NUL, and so find another device.
Link sendFor(const std::string& name, const std::string& action, Request request) {
   if (name.empty() || name.size() >= IFNAMSIZ || name.find('\0') != std::string::npos) {
      fail(name, action, ENODEV);
   }
   const Answer answer = request.with(IFLA_IFNAME, name.c_str(), name.size() + 1).send();
   if (answer.error != 0) {
      fail(name, action, answer.error);
   }
   return answer.link;
}

} // namespace

Link findLink(const std::string& name) {
   return sendFor(name, "look up", Request(RTM_GETLINK, 0));
}

void checkChangeable(const std::string& name) {
   findLink(name); // The kernel tests the privilege first, but a wrong name is the likelier slip.
   sendFor(name, "change", Request(RTM_SETLINK, 0));
}

void RtnetlinkDevices::mtuIs(const std::string& name, std::uint32_t mtu) {
   sendFor(name, "set an MTU of " + std::to_string(mtu) + " on",
           Request(RTM_SETLINK, 0).with(IFLA_MTU, mtu));
}

// The kernel takes the oper state only from a device that has carrier, and forgets it with the
// carrier. The link mode says where the device goes when the carrier comes: up, or dormant.
void RtnetlinkDevices::operUpIs(const std::string& name, bool up) {
   const std::uint8_t linkMode = up ? IF_LINK_MODE_DEFAULT : IF_LINK_MODE_DORMANT;
   sendFor(name, "set the oper state of",
           Request(RTM_SETLINK, 0)
              .with(IFLA_LINKMODE, linkMode)
              .with(IFLA_OPERSTATE, up ? OperState::up : OperState::dormant));
}

// ---- Changes -----------------------------------------------------------------------------------

class LinkWatcher::Monitor : public std::enable_shared_from_this<Monitor> {
public:
   // The one monitor, which lives for as long as there are watchers.
   static std::shared_ptr<Monitor> shared() {
      static std::weak_ptr<Monitor> instance;
      auto monitor = instance.lock();
      if (!monitor) {
         instance = monitor = std::make_shared<Monitor>();
      }
      return monitor;
   }

   void add(LinkWatcher& watcher) {
      watcher.arrival_ = ++arrivals_;
      watchers_.emplace(Place{watcher.link_.index, watcher.arrival_}, &watcher);
   }
   void remove(LinkWatcher& watcher) { watchers_.erase({watcher.link_.index, watcher.arrival_}); }

private:
   void handleReadable();
   void handleMessage(const nlmsghdr& header, Bytes body);
   void resynchronise();
   void tell(int index, bool exists, bool carrier);

   // A device's index, then the order of arrival: never an address, so that a run is repeatable.
   using Place = std::pair<int, std::uint64_t>;

   std::map<Place, LinkWatcher*> watchers_;
   std::uint64_t arrivals_ = 0;
   Vask::FileWatcher socket_{openSocket(RTMGRP_LINK), [this] { handleReadable(); }};
};

// What is still queued after an overrun is older than what the kernel will answer, so it goes
// first.
void LinkWatcher::Monitor::handleReadable() {
   const auto keep = shared_from_this();
   const auto handle = [this](const nlmsghdr& header, Bytes body) { handleMessage(header, body); };
   bool overrun = false;
   for (int error = 0; error == 0 || error == ENOBUFS;) {
      error = receive(socket_.fd(), handle);
      overrun |= error == ENOBUFS;
   }
   if (overrun) {
      resynchronise();
   }
}

// A bridge announces its ports in the same words, under its own family: a port that leaves the
// bridge is not a device deleted.
void LinkWatcher::Monitor::handleMessage(const nlmsghdr& header, Bytes body) {
   const bool exists = header.nlmsg_type == RTM_NEWLINK;
   if ((exists || header.nlmsg_type == RTM_DELLINK) &&
       front<ifinfomsg>(body).ifi_family == AF_UNSPEC) {
      const Link link = parseLink(body);
      tell(link.index, exists, link.carrier);
   }
}

void LinkWatcher::Monitor::resynchronise() {
   std::set<int> indices;
   for (const auto& [place, watcher] : watchers_) {
      indices.insert(place.first);
   }
   for (const int index : indices) {
      const Answer answer = Request(RTM_GETLINK, index).send();
      if (answer.error == 0 || answer.error == ENODEV) {
         tell(index, answer.error == 0, answer.link.carrier);
      }
   }
}

// Finds its place anew after each call, which may have destroyed any watcher.
void LinkWatcher::Monitor::tell(int index, bool exists, bool carrier) {
   Place place{index, 0};
   for (auto next = watchers_.upper_bound(place);
        next != watchers_.end() && next->first.first == index;
        next = watchers_.upper_bound(place)) {
      place = next->first;
      LinkWatcher& watcher = *next->second;
      watcher.deleted_ |= !exists;
      const bool now = carrier && !watcher.deleted_;
      if (std::exchange(watcher.link_.carrier, now) != now) {
         const auto onCarrier = watcher.onCarrier_;
         onCarrier(now);
      }
   }
}

LinkWatcher::LinkWatcher(const std::string& name, std::function<void(bool carrier)> onCarrier) :
   monitor_(Monitor::shared()), link_(findLink(name)), onCarrier_(std::move(onCarrier)) {
   monitor_->add(*this);
}

LinkWatcher::~LinkWatcher() {
   monitor_->remove(*this);
}

} // namespace Kernel
