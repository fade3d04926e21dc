// A packet socket is non-blocking and costs one system call for each frame that it sends, and one
// for each batch that it receives. A flood gets one batch in a turn of the loop, and what it sends
// beyond that is dropped by the kernel.
#include "Brix/PacketSocket.h"

#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <system_error>
#include <thread>

#include "Vask/Activity.h"

namespace Brix {
namespace {

constexpr std::size_t batchSize = 16;
constexpr std::size_t addressesSize = offsetof(EthHdr, typeOrLen);

// Where one frame is received. There is room in front of it to put its tag back.
struct Slot {
   struct Tag {
      NetU16 protocol;
      NetU16 control;
   };

   std::array<std::uint8_t, sizeof(Tag) + 2048> bytes;
   alignas(cmsghdr) std::array<char, CMSG_SPACE(sizeof(tpacket_auxdata))> control;
   iovec vector;

   msghdr header() {
      vector = {&bytes[sizeof(Tag)], bytes.size() - sizeof(Tag)};
      msghdr message{};
      message.msg_iov = &vector;
      message.msg_iovlen = 1;
      message.msg_control = control.data();
      message.msg_controllen = control.size();
      return message;
   }

   // The frame as it was on the wire.
   Frame frame(const mmsghdr& message) {
      tpacket_auxdata details{};
      if (const cmsghdr* control = CMSG_FIRSTHDR(&message.msg_hdr)) {
         std::memcpy(&details, CMSG_DATA(control), sizeof details);
      }
      if (!(details.tp_status & TP_STATUS_VLAN_VALID)) {
         return {&bytes[sizeof(Tag)], message.msg_len};
      }
      const Tag tag{details.tp_vlan_tpid, details.tp_vlan_tci};
      std::memmove(bytes.data(), &bytes[sizeof tag], addressesSize);
      std::memcpy(&bytes[addressesSize], &tag, sizeof tag);
      return {bytes.data(), message.msg_len + sizeof tag};
   }
};

[[noreturn]] void fail(const Vask::Name& device) {
   const int error = errno;
   const char* advice = error == EPERM    ? " (it takes CAP_NET_RAW: try root, or 'unshare -rn')"
                        : error == EMFILE ? " (raise the limit on open files: 'ulimit -n')"
                                          : "";
   throw std::system_error(error, std::generic_category(),
                           "can't open a packet socket on " + device + advice);
}

// The last close of a packet socket sleeps for a grace period of the kernel, 10 ms or more. A few
// hundred in a row would silence the loop until partners time out, so each sleeps elsewhere.
class Descriptor {
public:
   explicit Descriptor(int fd) : fd_(fd) {}
   Descriptor(const Descriptor&) = delete;
   Descriptor& operator=(const Descriptor&) = delete;
   ~Descriptor() {
      try {
         std::thread(close, fd_).detach();
      } catch (const std::exception&) {
         close(fd_);
      }
   }

   int fd() const { return fd_; }

private:
   int fd_;
};

class PacketSocket : public EthDevSocket {
public:
   PacketSocket(int fd, const Vask::Name& device, const Settings& settings, Receiver& receiver);

   void send(Frame frame) override { ::send(socket_.fd(), frame.data(), frame.size(), 0); }
   void collect() override;

private:
   template <class T>
   bool set(int level, int option, const T& value) const {
      return setsockopt(socket_.fd(), level, option, &value, sizeof value) == 0;
   }
   bool attach(PacketFilter filter) const;
   bool join(int ifIndex, const EthAddr& group) const;
   bool bindTo(int ifIndex, std::uint16_t protocol) const;

   Descriptor socket_;
   Receiver& receiver_;
   std::optional<Vask::FileWatcher> watcher_;
};

// The socket has no protocol, and so receives nothing, until its filter is in place.
PacketSocket::PacketSocket(int fd, const Vask::Name& device, const Settings& settings,
                           Receiver& receiver) :
   socket_(fd),
   receiver_(receiver) {
   constexpr int on = 1;
   const int ifIndex = int(if_nametoindex(device.c_str()));
   const bool ready = ifIndex != 0 && set(SOL_SOCKET, SO_PRIORITY, settings.sockPrio) &&
                      set(SOL_PACKET, PACKET_AUXDATA, on) &&
                      set(SOL_PACKET, PACKET_IGNORE_OUTGOING, on) && attach(settings.filter) &&
                      join(ifIndex, settings.groupAddr) && bindTo(ifIndex, settings.ethProtocol);
   if (!ready) {
      fail(device);
   }
   if (settings.ethProtocol != ethProtocolNone) {
      watcher_.emplace(
         fd, [&receiver] { receiver.onReadable(); }, Vask::FileWatcher::Ownership::borrowed);
   }
}

bool PacketSocket::attach(PacketFilter filter) const {
   auto program = forStrippedTags(filter);
   return filter.empty() || set(SOL_SOCKET, SO_ATTACH_FILTER,
                                sock_fprog{std::uint16_t(program.size()), program.data()});
}

bool PacketSocket::join(int ifIndex, const EthAddr& group) const {
   packet_mreq request{ifIndex, PACKET_MR_MULTICAST, sizeof group, {}};
   std::ranges::copy(group.octets, request.mr_address);
   return !group || set(SOL_PACKET, PACKET_ADD_MEMBERSHIP, request);
}

bool PacketSocket::bindTo(int ifIndex, std::uint16_t protocol) const {
   sockaddr_ll address{};
   address.sll_family = AF_PACKET;
   address.sll_protocol = htons(protocol);
   address.sll_ifindex = ifIndex;
   return bind(socket_.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// A device that goes down or away leaves an error on the socket. Reading it here clears it.
void PacketSocket::collect() {
   static std::array<Slot, batchSize> slots;
   std::array<mmsghdr, batchSize> messages; // NOLINT(*-member-init): filled just below
   for (std::size_t i = 0; i < batchSize; ++i) {
      messages[i] = {slots[i].header(), 0};
   }
   const int count = recvmmsg(socket_.fd(), messages.data(), batchSize, 0, nullptr);
   for (int i = 0; i < count; ++i) {
      receiver_.onFrame(slots[i].frame(messages[i]));
   }
}

} // namespace

std::unique_ptr<EthDevSocket> openPacketSocket(const Vask::Name& device,
                                               const EthDevSocket::Settings& settings,
                                               EthDevSocket::Receiver& receiver) {
   const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
   if (fd < 0) {
      fail(device);
   }
   return std::make_unique<PacketSocket>(fd, device, settings, receiver);
}

} // namespace Brix
