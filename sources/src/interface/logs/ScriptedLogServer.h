#pragma once
// A log server for the tests, on 127.0.0.1 at a port of the system's choice,
// in a thread of its own. It takes one connection, parses the client's
// headers, keeps every byte it receives and the files it was sent, and answers
// each message as the test's script says: as a real server would, not at all,
// too briefly, wrongly, or by closing the connection.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace logtest {

struct ServerMessage {
  QByteArray kind;  // "Send", "Data" or "Finished"
  QString name;     // of a Send header
  qint64 size = 0;  // the file size of a Send header, the block length of a Data header
  QByteArray block;
};

enum class Reply {
  Received,  // "Received" and two more bytes
  Silent,    // nothing
  Short,     // "Rec", and nothing more
  Wrong,     // ten bytes that do not begin with "Received"
  Close,     // closes the connection
};

class ScriptedLogServer {
public:
  // The script sees each message and its 0-based index; it runs in the
  // server's thread and may wait there (the client then waits too).
  using Script = std::function<Reply(const ServerMessage&, int index)>;

  explicit ScriptedLogServer(Script script = {});
  ~ScriptedLogServer();
  ScriptedLogServer(const ScriptedLogServer&) = delete;
  ScriptedLogServer& operator=(const ScriptedLogServer&) = delete;

  int port() const { return port_; }

  // Waits until the client has closed the connection (or the server did);
  // false after the time-out.
  bool waitUntilDone(int timeoutMs = 60000) const;

  QByteArray wire() const;
  std::vector<ServerMessage> messages() const;
  // Each file sent, by its remote name.
  std::map<QString, QByteArray> files() const;

private:
  void serve();
  bool readExactly(int fd, char* data, qint64 size);
  bool handle(int fd, int index);

  Script script_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  mutable std::mutex mutex_;
  QByteArray wire_;
  std::vector<ServerMessage> messages_;
  std::thread thread_;
};

// A port on 127.0.0.1 that accepts no more connections: a listener whose
// queue is full, so that a connection attempt is neither made nor refused.
class UnansweredPort {
public:
  UnansweredPort();
  ~UnansweredPort();
  UnansweredPort(const UnansweredPort&) = delete;
  UnansweredPort& operator=(const UnansweredPort&) = delete;

  int port() const { return port_; }

private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

}  // namespace logtest
