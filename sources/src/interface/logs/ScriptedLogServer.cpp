/*
 * Plays the log server's side of an upload on the loopback interface. The constructor listens
 * before it starts the thread, so a client can connect as soon as the object exists. That thread
 * accepts one connection and handles message after message: read, record, ask the script, answer.
 * The test's thread gets copies of the records under the same mutex, while two atomic flags carry
 * the request to stop and the news that serving is over.
 */
#include "ScriptedLogServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace logtest {

namespace {

// Bounds how long a wait can overlook the stop flag, and so how long the destructor waits for an
// idle server.
constexpr int kPollMs = 50;

// A socket bound to 127.0.0.1 at a free port, listening with this backlog.
int listenOnLoopback(int backlog, int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("test server: no socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick a free port; getsockname then writes the chosen one back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// Waits for the descriptor to be readable, giving up when `stop` is set.
bool waitReadable(int fd, const std::atomic<bool>& stop) {
  pollfd entry{fd, POLLIN, 0};
  while (!stop) {
    const int ready = ::poll(&entry, 1, kPollMs);
    // Also true when the peer has hung up; the recv that follows then returns 0 and ends the
    // reading.
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

QByteArray trimmedField(const QByteArray& header, int offset, int width) {
  return header.mid(offset, width).trimmed();
}

void sendAll(int fd, const QByteArray& bytes) {
  qint64 sent = 0;
  while (sent < bytes.size()) {
    // One send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
    // closed by the client into an error return, where SIGPIPE would end the test program.
    const ssize_t n = ::send(fd, bytes.constData() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += n;
  }
}

}  // namespace

ScriptedLogServer::ScriptedLogServer(Script script) : script_(std::move(script)) {
  // Calling an empty std::function throws, so a server without a script acknowledges every
  // message.
  if (!script_) script_ = [](const ServerMessage&, int) { return Reply::Received; };
  listener_ = listenOnLoopback(1, port_);
  thread_ = std::thread([this] { serve(); });
}

ScriptedLogServer::~ScriptedLogServer() {
  stop_ = true;
  // Joined before the listener is closed, because the thread may still be polling it. A script
  // that is waiting delays the join until it returns.
  thread_.join();
  ::close(listener_);
}

void ScriptedLogServer::serve() {
  if (!waitReadable(listener_, stop_)) {
    done_ = true;
    return;
  }
  const int fd = ::accept(listener_, nullptr, nullptr);
  for (int index = 0; fd >= 0 && handle(fd, index); ++index) {
  }
  if (fd >= 0) ::close(fd);
  // Set on a failed accept too, so that waitUntilDone need not run into its time-out.
  done_ = true;
}

bool ScriptedLogServer::readExactly(int fd, char* data, qint64 size) {
  qint64 read = 0;
  while (read < size) {
    if (!waitReadable(fd, stop_)) return false;
    const ssize_t n = ::recv(fd, data + read, size - read, 0);
    if (n <= 0) return false;
    {
      // Locked only for the append, not during the wait for bytes, so wire() can be called at any
      // time and also shows messages that are still incomplete.
      std::lock_guard<std::mutex> lock(mutex_);
      wire_.append(data + read, static_cast<int>(n));
    }
    read += n;
  }
  return true;
}

bool ScriptedLogServer::handle(int fd, int index) {
  // Every message starts with a ten-byte field holding its kind. Send and Finished go on for 118
  // bytes, 128 in all; Data goes on for 22, 32 in all, followed by its block.
  QByteArray header(10, '\0');
  if (!readExactly(fd, header.data(), header.size())) return false;
  ServerMessage message;
  message.kind = header.trimmed();
  if (message.kind == "Send" || message.kind == "Finished") {
    QByteArray rest(118, '\0');
    if (!readExactly(fd, rest.data(), rest.size())) return false;
    // The name fills bytes 0 to 79 and the size bytes 80 to 99. The last 18 bytes are not used but
    // had to be read, or the next header would start in the wrong place.
    message.name = QString::fromUtf8(trimmedField(rest, 0, 80));
    message.size = trimmedField(rest, 80, 20).toLongLong();
  } else if (message.kind == "Data") {
    QByteArray rest(22, '\0');
    if (!readExactly(fd, rest.data(), rest.size())) return false;
    message.size = rest.trimmed().toLongLong();
    message.block.resize(static_cast<int>(message.size));
    if (!readExactly(fd, message.block.data(), message.size)) return false;
  } else {
    return false;
  }
  {
    // Recorded before the script runs, so a test can see the message while the script holds back
    // the answer. The lock is released first, as the script may itself call messages().
    std::lock_guard<std::mutex> lock(mutex_);
    messages_.push_back(message);
  }
  switch (script_(message, index)) {
    case Reply::Received:
      sendAll(fd, "Received\r\n");
      return true;
    case Reply::Silent:
      return true;
    case Reply::Short:
      // The connection stays open, so the client is left waiting for the rest of the answer.
      sendAll(fd, "Rec");
      return true;
    case Reply::Wrong:
      sendAll(fd, "Rejected!!");
      return true;
    case Reply::Close:
      return false;
  }
  return false;
}

bool ScriptedLogServer::waitUntilDone(int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done_) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

QByteArray ScriptedLogServer::wire() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return wire_;
}

std::vector<ServerMessage> ScriptedLogServer::messages() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return messages_;
}

std::map<QString, QByteArray> ScriptedLogServer::files() const {
  std::map<QString, QByteArray> files;
  QString current;
  for (const ServerMessage& message : messages()) {
    if (message.kind == "Send") {
      current = message.name;
      // Creates the entry even if no Data follows, so an empty file is listed with empty content.
      files[current];
    } else if (message.kind == "Data") {
      files[current].append(message.block);
    }
  }
  return files;
}

UnansweredPort::UnansweredPort() {
  listener_ = listenOnLoopback(0, port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  // Never accepted: once these fill the listener's queue, the kernel drops
  // further connection requests without answering.
  for (int i = 0; i < 3; ++i) {
    // Non-blocking, because connect would otherwise hang here once the queue is full.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    fillers_.push_back(fd);
  }
  // Gives the kernel time to queue the connections before a test tries the port.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

UnansweredPort::~UnansweredPort() {
  for (const int fd : fillers_) ::close(fd);
  ::close(listener_);
}

int closedPort() {
  // The listener exists just long enough for the kernel to assign a port; with it closed, a
  // connection to that port is refused.
  int port = 0;
  ::close(listenOnLoopback(1, port));
  return port;
}

}  // namespace logtest
