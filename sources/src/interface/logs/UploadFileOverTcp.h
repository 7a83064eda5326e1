#pragma once
// Sends files to the log server over one plain TCP connection (the protocol
// is in UploadHeaders.h): each file as a Send header and its blocks, each
// answered by the server, then a Finished header. It runs in a thread of its
// own and works with blocking socket waits from start to end, with no event
// loop; all it has to say goes out through its signals. Any error stops the
// upload.
//
// Use: create it, fill the two lists, move it to a new QThread, connect the
// thread's started signal to sendFiles and start the thread. Signals of one
// upload: any number of error and progress; then, when the connection was
// made, exactly one of aborted or success; finished last.

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>

class QFile;
class QTcpSocket;

// How long the client waits for the server.
struct UploadWaits {
  int connectMs = 3000;
  int acknowledgementMs = 2000;  // for each wait for bytes of an acknowledgement
};

class UploadFileOverTcp : public QObject {
  Q_OBJECT

public:
  UploadFileOverTcp(const QString& host, int port, QObject* parent = nullptr, UploadWaits waits = UploadWaits());
  ~UploadFileOverTcp() override;

  // The whole upload; blocks until it ends.
  void sendFiles();

  // Filled by the owner before sendFiles runs, of equal length: the files to
  // send in order, and for each the name the server stores it under.
  QStringList localFilePaths;
  QStringList remoteFileNames;

  // Stops the upload after the step under way (at the latest after the
  // acknowledgement being awaited). Set by every error, by abort() and
  // directly by the owner from another thread.
  std::atomic<bool> abortRequested{false};

signals:
  void error(const QString& text);
  // The file being sent and the progress of the whole upload in percent:
  // every file has an equal share, filled as its bytes are acknowledged.
  void progress(const QString& localPath, double percent);
  void finished();
  void success();
  void aborted();

public slots:
  void abort();

private:
  void fail(const QString& text);
  void reportSocketError();
  std::optional<QString> listProblem() const;
  bool connectToServer();
  // Leave the upload when false.
  bool sendFile(int index);
  bool sendBlocks(QFile& file, qint64 size, int index);
  // The acknowledgement, or nothing (reported) when it did not come in time.
  std::optional<QByteArray> awaitAcknowledgement();
  bool checkAcknowledgement(const std::optional<QByteArray>& reply);
  bool waitForData();
  void disconnectGracefully();

  QTcpSocket* socket_;
  QString host_;
  int port_;
  UploadWaits waits_;
  int errorsReported_ = 0;
};
