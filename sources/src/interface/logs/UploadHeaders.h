#pragma once
// The messages of the log server's protocol that the client writes: text
// headers of fixed width, each field left-aligned and padded with blanks
// (0x20); numbers in decimal ASCII, file names in UTF-8.
//
//   Send header, one per file, 128 bytes:
//     "Send" (10) | remote file name (80) | file size (20) | blanks (18)
//   Data header, one per block, 32 bytes, followed at once by the block
//   (at most 4096 bytes of the file):
//     "Data" (10) | block length (22)
//   Finished header, after the last file, 128 bytes: "Finished" and blanks.
//
// The server answers each Send header, each block and the Finished header
// with at least 10 bytes; after a Send header or a block the answer begins
// with "Received".

#include <QByteArray>
#include <QString>

namespace upload {

constexpr int kRemoteNameWidth = 80;
constexpr int kBlockSize = 4096;
constexpr int kAcknowledgementSize = 10;

// Whether the name fits its field once encoded in UTF-8. A longer one would
// push the following fields out of place for a server that reads fixed headers.
bool fitsRemoteNameField(const QString& remoteName);

// The caller makes sure that the name fits its field.
QByteArray sendHeader(const QString& remoteName, qint64 size);
QByteArray dataHeader(qint64 blockLength);
QByteArray finishedHeader();

bool isReceivedAcknowledgement(const QByteArray& reply);

}  // namespace upload
