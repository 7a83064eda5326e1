#include "UploadFileOverTcp.h"

#include "UploadHeaders.h"

#include "common/core/UserMessage.h"

#include <QFile>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>

// Linux needs no network session before a socket connects, so none is opened.
UploadFileOverTcp::UploadFileOverTcp(const QString& host, int port, QObject* parent, UploadWaits waits)
    : QObject(parent), socket_(new QTcpSocket(this)), host_(host), port_(port), waits_(waits) {
  // Direct: the report is translated in the upload thread, inside the blocking
  // wait that met the error, so the flag is set before the wait returns.
  connect(socket_, &QAbstractSocket::errorOccurred, this, &UploadFileOverTcp::reportSocketError,
          Qt::DirectConnection);
}

UploadFileOverTcp::~UploadFileOverTcp() = default;

void UploadFileOverTcp::abort() { abortRequested = true; }

void UploadFileOverTcp::fail(const QString& text) {
  abortRequested = true;
  ++errorsReported_;
  emit error(text);
}

void UploadFileOverTcp::reportSocketError() {
  switch (socket_->error()) {
    case QAbstractSocket::SocketTimeoutError:
      // A blocking wait that ran out; the wait's caller tells what was late.
      break;
    case QAbstractSocket::ConnectionRefusedError:
      fail(tr("Connection refused by the server."));
      break;
    case QAbstractSocket::RemoteHostClosedError:
      fail(tr("The host terminated the connection."));
      break;
    case QAbstractSocket::HostNotFoundError:
      fail(tr("Connection with the server can't be established!"));
      break;
    default:
      fail(tr("The following error occurred: ") + socket_->errorString());
  }
}

void UploadFileOverTcp::sendFiles() {
  abortRequested = false;
  errorsReported_ = 0;
  if (localFilePaths.isEmpty()) {
    fail(tr("No file to send."));
    emit finished();
    return;
  }
  if (const auto problem = listProblem()) {
    fail(*problem);
    emit finished();
    return;
  }
  if (!connectToServer()) {
    emit finished();
    return;
  }
  for (int i = 0; i < localFilePaths.size() && !abortRequested; ++i)
    if (!sendFile(i)) break;

  if (abortRequested) {
    emit aborted();
  } else {
    socket_->write(upload::finishedHeader());
    socket_->flush();
    // Every file has been acknowledged by now: the upload succeeded even when
    // this last answer does not come, and a cancel cannot stop it any more.
    (void)awaitAcknowledgement();
    emit success();
  }
  disconnectGracefully();
  emit finished();
}

// Checked before connecting, so that a list the server could not take sends nothing.
std::optional<QString> UploadFileOverTcp::listProblem() const {
  for (int i = 0; i < localFilePaths.size(); ++i) {
    if (i >= remoteFileNames.size())
      return tr("No remote file name was given for the following file:") + "\n" + localFilePaths.at(i);
    if (!upload::fitsRemoteNameField(remoteFileNames.at(i)))
      return tr("The remote file name is longer than %1 bytes:").arg(upload::kRemoteNameWidth) + "\n" +
             remoteFileNames.at(i);
  }
  return std::nullopt;
}

bool UploadFileOverTcp::connectToServer() {
  socket_->abort();
  const int errorsBefore = errorsReported_;
  socket_->connectToHost(host_, static_cast<quint16>(port_), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
  if (socket_->waitForConnected(waits_.connectMs)) return true;
  // A connection that times out is not reported by the socket.
  if (errorsReported_ == errorsBefore) fail(tr("Connection with the server can't be established!"));
  socket_->abort();
  return false;
}

bool UploadFileOverTcp::sendFile(int index) {
  const QString& path = localFilePaths.at(index);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    fail(tr("Cannot open the following file for upload:") + "\n" +
         QString::fromStdString(kvr::excerpt(path.toStdString())));
    return false;
  }
  const qint64 size = file.size();
  socket_->write(upload::sendHeader(remoteFileNames.at(index), size));
  socket_->flush();
  if (!checkAcknowledgement(awaitAcknowledgement())) return false;
  if (size > 0 && !sendBlocks(file, size, index)) return false;
  emit progress(path, (index + 1) * 100.0 / localFilePaths.size());
  return true;
}

bool UploadFileOverTcp::sendBlocks(QFile& file, qint64 size, int index) {
  const QString& path = localFilePaths.at(index);
  const int count = localFilePaths.size();
  qint64 sent = 0;
  while (sent < size) {
    if (abortRequested) return false;
    // Never more than the Send header announced, even when the file grew since.
    const QByteArray block = file.read(std::min<qint64>(upload::kBlockSize, size - sent));
    if (block.isEmpty()) {
      fail(tr("The following file got shorter while it was being sent:") + "\n" +
           QString::fromStdString(kvr::excerpt(path.toStdString())));
      return false;
    }
    socket_->write(upload::dataHeader(block.size()) + block);
    socket_->flush();
    sent += block.size();
    if (!checkAcknowledgement(awaitAcknowledgement())) return false;
    emit progress(path, static_cast<double>(sent) / static_cast<double>(size) * 100.0 / count +
                            index * 100.0 / count);
  }
  return true;
}

bool UploadFileOverTcp::checkAcknowledgement(const std::optional<QByteArray>& reply) {
  if (!reply || abortRequested) return false;
  if (!upload::isReceivedAcknowledgement(*reply)) {
    fail(tr("Bad command. Data received: ") + QString::fromUtf8(*reply));
    return false;
  }
  return true;
}

std::optional<QByteArray> UploadFileOverTcp::awaitAcknowledgement() {
  QByteArray reply;
  for (;;) {
    if (!waitForData()) {
      fail(tr("Timeout. No server response"));
      return std::nullopt;
    }
    reply += socket_->readAll();
    // Bytes that arrive after the answer is complete begin the next one.
    if (reply.size() >= upload::kAcknowledgementSize) return reply;
    QThread::msleep(10);
  }
}

bool UploadFileOverTcp::waitForData() {
  return socket_->bytesAvailable() > 0 || socket_->waitForReadyRead(waits_.acknowledgementMs);
}

void UploadFileOverTcp::disconnectGracefully() {
  socket_->disconnectFromHost();
  if (socket_->state() != QAbstractSocket::UnconnectedState) socket_->waitForDisconnected(waits_.acknowledgementMs);
}
