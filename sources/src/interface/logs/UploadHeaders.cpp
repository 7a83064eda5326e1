/*
 * Builds the protocol's headers by joining blank-padded fields, so a header has its fixed length
 * as long as no value outgrows its field.
 */
#include "UploadHeaders.h"

namespace upload {

namespace {

// Pads but does not cut: "5000" in a width of 20 gains 16 blanks, while a longer value comes back
// whole and shifts what follows.
QByteArray field(QByteArray value, int width) {
  if (value.size() < width) value.append(QByteArray(width - value.size(), ' '));
  return value;
}

}  // namespace

bool fitsRemoteNameField(const QString& remoteName) { return remoteName.toUtf8().size() <= kRemoteNameWidth; }

QByteArray sendHeader(const QString& remoteName, qint64 size) {
  return field("Send", 10) + field(remoteName.toUtf8(), kRemoteNameWidth) + field(QByteArray::number(size), 20) +
         QByteArray(18, ' ');
}

QByteArray dataHeader(qint64 blockLength) { return field("Data", 10) + field(QByteArray::number(blockLength), 22); }

QByteArray finishedHeader() { return field("Finished", 128); }

// Tests only the beginning, so the rest of the answer is free.
bool isReceivedAcknowledgement(const QByteArray& reply) { return reply.startsWith("Received"); }

}  // namespace upload
