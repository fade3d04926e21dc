// Reads by the descriptor: what a stream had buffered, the loop would not know of.
#include "LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <system_error>

#include "Vask/Activity.h"

namespace Host {

LineReader::LineReader(const std::string& file) :
   fd_(file == "-" ? dup(STDIN_FILENO) : open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
   if (fd_ < 0) {
      throw std::system_error(errno, std::generic_category(), "the script can't be opened");
   }
}

LineReader::~LineReader() {
   close(fd_);
}

bool LineReader::isTerminal() const {
   return isatty(fd_) != 0;
}

std::optional<std::string> LineReader::next() {
   if (interrupted_) {
      Vask::activityManager().run(0);
   }
   while (pending_.find('\n') == std::string::npos && fill()) {
   }
   if (pending_.empty() || isInterrupted()) {
      return std::nullopt;
   }
   std::string line = pending_.substr(0, pending_.find('\n'));
   pending_.erase(0, line.size() + 1);
   return line;
}

// A regular file, which epoll refuses, is always ready. The input is watched only meanwhile: lines
// that wait their turn would keep the loop spinning.
void LineReader::awaitInput() const {
   pollfd input{fd_, POLLIN, 0};
   bool ready = poll(&input, 1, 0) != 0;
   if (ready) {
      return;
   }
   const Vask::FileWatcher watcher(
      fd_, [&] { ready = true; }, Vask::FileWatcher::Ownership::borrowed);
   Vask::activityManager().run(Vask::endOfTime, [&] { return ready || isInterrupted(); });
}

bool LineReader::fill() {
   constexpr std::size_t longestLine = 1 << 20;
   if (pending_.size() > longestLine) {
      throw std::runtime_error("the line is longer than a megabyte; is this a script?");
   }
   if (interrupted_) {
      awaitInput();
   }
   if (isInterrupted()) {
      return false;
   }
   std::array<char, 4096> buffer{};
   const ssize_t size = read(fd_, buffer.data(), buffer.size());
   if (size < 0) {
      throw std::system_error(errno, std::generic_category(), "the script can't be read");
   }
   pending_.append(buffer.data(), size);
   return size > 0;
}

} // namespace Host
