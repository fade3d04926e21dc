// Access to a kernel device through an AF_PACKET socket.
#pragma once

#include "Brix/EthDev.h"

namespace Brix {

// Raises a std::system_error that says what to do, if the kernel refuses.
std::unique_ptr<EthDevSocket> openPacketSocket(const Vask::Name& device,
                                               const EthDevSocket::Settings& settings,
                                               EthDevSocket::Receiver& receiver);

} // namespace Brix
