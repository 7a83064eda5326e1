// The log server's client against a scripted server on 127.0.0.1: the bytes
// on the wire, the blocks, the progress, and how each failure ends an upload.

#include "UploadFileOverTcp.h"

#include "ScriptedLogServer.h"
#include "UploadHeaders.h"

#include "interface/testing/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using logtest::Reply;
using logtest::ScriptedLogServer;
using logtest::ServerMessage;

// Short waits keep the failure cases fast; the client's own defaults are 3 s and 2 s.
constexpr UploadWaits kTestWaits{1000, 200};
// Compared as the exact tail of an "error: " event by the cases of a missing, short or cut answer,
// so a change to the client's wording has to be made here as well.
const QString kTimeout = "Timeout. No server response";

// What an upload said, in order: "error: <text>", "progress <percent>",
// "success", "aborted", "finished".
struct Recorder {
  // Connects without a context object, so each lambda runs directly in the thread that emits. The
  // lambdas keep this Recorder's address: the uploader must not emit after the Recorder has been
  // moved or destroyed.
  explicit Recorder(UploadFileOverTcp& uploader) {
    QObject::connect(&uploader, &UploadFileOverTcp::error, [this](const QString& text) { events << "error: " + text; });
    // Percentages are kept out of events, so that a test can compare the whole list of events
    // exactly without knowing how many blocks a file has.
    QObject::connect(&uploader, &UploadFileOverTcp::progress, [this](const QString& path, double percent) {
      progress.push_back(percent);
      progressPaths << path;
    });
    QObject::connect(&uploader, &UploadFileOverTcp::success, [this] { events << "success"; });
    QObject::connect(&uploader, &UploadFileOverTcp::aborted, [this] { events << "aborted"; });
    QObject::connect(&uploader, &UploadFileOverTcp::finished, [this] { events << "finished"; });
  }
  QStringList events;  // all but progress
  std::vector<double> progress;
  QStringList progressPaths;
};

class UploadTest : public ::testing::Test {
protected:
  // Creates the file in the temporary folder and returns its full path. WriteOnly truncates, so a
  // test that loops can reuse one name for each case; the content is flushed and the file closed
  // when out goes out of scope.
  QString file(const QString& name, const QByteArray& content) {
    const QString path = folder.filePath(name);
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(content);
    return path;
  }

  // Bytes that differ from one position to the next, so a misplaced block shows.
  static QByteArray pattern(int size) {
    QByteArray bytes(size, '\0');
    // The letters step by 7, which shares no factor with 26, so they repeat only after 26
    // positions, and i / 4096 shifts the sequence by one more letter in each block. Position 0
    // gives 'a' and position 1 gives 'h'; position 4096 gives (28672 + 1) % 26 = 21, which is 'v'.
    for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
    return bytes;
  }

  // Sends the files under "user/<file name>" to the port and records what it says.
  Recorder send(int port, const QStringList& paths, UploadWaits waits = kTestWaits) {
    UploadFileOverTcp uploader("127.0.0.1", port, nullptr, waits);
    for (const QString& path : paths) {
      // The two lists run in parallel: entry i of one is the local source of entry i of the other,
      // so they must grow together.
      uploader.localFilePaths << path;
      uploader.remoteFileNames << "user/" + QFileInfo(path).fileName();
    }
    // The recorder has to be connected before sendFiles, which runs the whole upload before it
    // returns; a later connection would miss the events.
    Recorder recorder(uploader);
    uploader.sendFiles();
    return recorder;
  }

  QTemporaryDir folder;
};

QByteArray blanks(int count) { return QByteArray(count, ' '); }

TEST_F(UploadTest, WritesTheHeadersAndBlocksOfTheProtocol) {
  // 5000 bytes make one full block of 4096 and a last one of 904, so both kinds of block appear on
  // the wire.
  const QByteArray content = pattern(5000);
  const QString path = file("2024-05-06_10-11-12.log", content);
  ScriptedLogServer server;
  const Recorder recorder = send(server.port(), {path});
  ASSERT_TRUE(server.waitUntilDone());

  const QByteArray name = "user/2024-05-06_10-11-12.log";  // 28 bytes
  // The blanks fill each field to its width. In the Send header, 10 + 80 + 20 + 18 = 128 bytes,
  // with "5000" and 16 blanks making the 20. In a Data header, "4096" and 18 blanks or "904" and
  // 19 blanks make the 22 after the first 10.
  const QByteArray expected = "Send" + blanks(6) + name + blanks(80 - 28) + "5000" + blanks(16) + blanks(18) +
                              "Data" + blanks(6) + "4096" + blanks(18) + content.left(4096) +  //
                              "Data" + blanks(6) + "904" + blanks(19) + content.mid(4096) +    //
                              "Finished" + blanks(120);
  EXPECT_EQ(server.wire(), expected);
  EXPECT_EQ(recorder.events, QStringList({"success", "finished"}));
}

TEST_F(UploadTest, SendsEachFileInBlocksOfAtMost4096Bytes) {
  struct Case {
    int size;
    std::vector<qint64> blocks;
  };
  // The sizes sit on the edges of the block size: an empty file has no block at all, an exact
  // multiple such as 8192 is not followed by an empty block, and one byte more gives a third block
  // of 1.
  for (const Case& c : {Case{0, {}}, Case{1, {1}}, Case{4096, {4096}}, Case{8192, {4096, 4096}},
                        Case{8193, {4096, 4096, 1}}}) {
    const QByteArray content = pattern(c.size);
    const QString path = file("sized.log", content);
    ScriptedLogServer server;
    const Recorder recorder = send(server.port(), {path});
    ASSERT_TRUE(server.waitUntilDone());

    std::vector<qint64> blocks;
    for (const ServerMessage& message : server.messages())
      if (message.kind == "Data") blocks.push_back(message.size);
    EXPECT_EQ(blocks, c.blocks) << c.size;
    ASSERT_EQ(server.messages().front().kind, "Send");
    EXPECT_EQ(server.messages().front().size, c.size);
    EXPECT_EQ(server.files().at("user/sized.log"), content) << c.size;
    // Holds for the empty file too: the end of a file is reported as progress even when no block
    // was sent.
    EXPECT_EQ(recorder.progress.back(), 100.0) << c.size;
    EXPECT_EQ(recorder.events, QStringList({"success", "finished"})) << c.size;
  }
}

TEST_F(UploadTest, GivesEachFileAnEqualShareOfTheProgress) {
  // Sizes as different as can be: the share does not depend on them.
  const QStringList paths = {file("a.log", pattern(8192)), file("b.log", {}), file("c.log", pattern(10))};
  ScriptedLogServer server;
  const Recorder recorder = send(server.port(), paths);
  // Each of the three files is worth 100 / 3 percent. The 8192 bytes of a.log are two blocks, so
  // its first block brings half of that share, about 16.67, and its second all of it, 33.33; the
  // end of the file then repeats the value.
  const std::vector<double> expected = {
      1.0 / 2 * 100 / 3, 100.0 / 3, 100.0 / 3,  // a: half, all, its end
      200.0 / 3,                                // b: its end, with no block
      100.0, 100.0,                             // c: its one block, its end
  };
  ASSERT_EQ(recorder.progress.size(), expected.size());
  // Compared with a tolerance, since the client may add and divide in another order and round
  // differently in the last digits.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(recorder.progress[i], expected[i], 1e-9) << i;
  EXPECT_EQ(recorder.progressPaths, QStringList({paths[0], paths[0], paths[0], paths[1], paths[2], paths[2]}));
  EXPECT_EQ(server.files().size(), 3u);
}

TEST_F(UploadTest, StopsAtAnAnswerThatIsMissingShortWrongOrCut) {
  struct Case {
    const char* name;
    Reply reply;
    QStringList events;
  };
  // "Rejected!!" is 10 bytes long, a complete answer by length, so it fails on its content and not
  // by a timeout. A closed connection reports two errors: the disconnection itself, then the
  // answer that did not come.
  const Case cases[] = {
      {"silent", Reply::Silent, {"error: " + kTimeout, "aborted", "finished"}},
      {"short", Reply::Short, {"error: " + kTimeout, "aborted", "finished"}},
      {"wrong", Reply::Wrong, {"error: Bad command. Data received: Rejected!!", "aborted", "finished"}},
      {"closed", Reply::Close, {"error: The host terminated the connection.", "error: " + kTimeout, "aborted", "finished"}},
  };
  for (const Case& c : cases) {
    for (const int failingMessage : {0, 1}) {  // the Send header, then the first block
      const QString path = file("two-blocks.log", pattern(8000));
      // Answers by the message's index, so the same script fails the Send header in one round and
      // the first block in the next. It captures by reference, which works because c and
      // failingMessage outlive the server.
      ScriptedLogServer server([&](const ServerMessage&, int index) {
        return index == failingMessage ? c.reply : Reply::Received;
      });
      const Recorder recorder = send(server.port(), {path});
      ASSERT_TRUE(server.waitUntilDone());
      EXPECT_EQ(recorder.events, c.events) << c.name << " at message " << failingMessage;
      // A failure at message 0 leaves only the Send header on record, one at message 1 the Send
      // header and one block, although the 8000 bytes would need two blocks.
      EXPECT_EQ(server.messages().size(), static_cast<std::size_t>(failingMessage + 1))
          << c.name << ": nothing is sent after the failing answer";
      // Progress follows the acknowledgement of a block. Neither an accepted Send header nor a
      // block that was written but not acknowledged counts.
      EXPECT_TRUE(recorder.progress.empty()) << c.name << ": nothing was acknowledged";
    }
  }
}

// By the time the Finished header goes out, each block has been acknowledged. A missing last
// answer is therefore reported as an error but does not turn the upload into an aborted one.
TEST_F(UploadTest, ASilentAnswerToTheFinishedHeaderStillSucceeds) {
  const QString path = file("a.log", pattern(10));
  ScriptedLogServer server([](const ServerMessage& message, int) {
    return message.kind == "Finished" ? Reply::Silent : Reply::Received;
  });
  const Recorder recorder = send(server.port(), {path});
  EXPECT_EQ(recorder.events, QStringList({"error: " + kTimeout, "success", "finished"}));
}

// The user cancels from another thread while the client awaits an answer:
// the answer still counts, then the upload stops, unless all that is left is
// the end of the connection.
TEST_F(UploadTest, ACancelTakesEffectAfterTheAwaitedAnswer) {
  struct Case {
    QByteArray cancelAt;
    QStringList events;
    std::vector<QByteArray> messages;
  };
  // The 9000 bytes of a.log make three blocks (4096, 4096 and 808) and b.log makes one, which
  // gives the seven messages of the last case. A cancel at "Data" already strikes at the first
  // block, so the other two and the whole of b.log stay unsent.
  const Case cases[] = {
      {"Send", {"aborted", "finished"}, {"Send"}},
      {"Data", {"aborted", "finished"}, {"Send", "Data"}},
      {"Finished", {"success", "finished"}, {"Send", "Data", "Data", "Data", "Send", "Data", "Finished"}},
  };
  for (const Case& c : cases) {
    const QStringList paths = {file("a.log", pattern(9000)), file("b.log", pattern(10))};
    // Breaks a circle: the uploader needs the server's port, while the server's script needs the
    // uploader. The pointer is filled in before sendFiles, and no message reaches the script
    // earlier, so it is not null when loaded. It is atomic because the script runs in another
    // thread.
    std::atomic<UploadFileOverTcp*> client{nullptr};
    ScriptedLogServer server([&](const ServerMessage& message, int) {
      // The flag is set before the answer is returned, so the client is certain to be waiting for
      // that answer when the cancel arrives.
      if (message.kind == c.cancelAt) client.load()->abortRequested = true;
      return Reply::Received;
    });
    UploadFileOverTcp uploader("127.0.0.1", server.port(), nullptr, kTestWaits);
    uploader.localFilePaths = paths;
    uploader.remoteFileNames = QStringList({"u/a.log", "u/b.log"});
    client = &uploader;
    Recorder recorder(uploader);
    uploader.sendFiles();
    ASSERT_TRUE(server.waitUntilDone());
    EXPECT_EQ(recorder.events, c.events) << c.cancelAt.toStdString();
    std::vector<QByteArray> kinds;
    for (const ServerMessage& message : server.messages()) kinds.push_back(message.kind);
    EXPECT_EQ(kinds, c.messages) << c.cancelAt.toStdString();
  }
}

TEST_F(UploadTest, ReportsAConnectionThatIsRefusedOrNeverMade) {
  const QString path = file("a.log", pattern(10));
  // A connection that never came about ends with "finished" alone; "aborted" is kept for uploads
  // that had connected.
  EXPECT_EQ(send(logtest::closedPort(), {path}).events,
            QStringList({"error: Connection refused by the server.", "finished"}));

  logtest::UnansweredPort unanswered;
  UploadWaits waits = kTestWaits;
  // This case has to sit out the whole connection wait, so it gets a shorter one.
  waits.connectMs = 300;
  EXPECT_EQ(send(unanswered.port(), {path}, waits).events,
            QStringList({"error: Connection with the server can't be established!", "finished"}));
}

TEST_F(UploadTest, RefusesAListItCannotSendBeforeConnecting) {
  ScriptedLogServer server;
  UploadFileOverTcp uploader("127.0.0.1", server.port(), nullptr, kTestWaits);
  Recorder recorder(uploader);
  // Both lists are still empty here.
  uploader.sendFiles();
  EXPECT_EQ(recorder.events, QStringList({"error: No file to send.", "finished"}));

  // 80 bytes fit the name field, whatever the characters; one more byte does not.
  const QString fits = QString(78, 'n') + QString::fromUtf8("\xC3\xA9");  // 80 bytes in UTF-8
  // Counted in characters, the two names are 79 and 80 long and would both pass; only the count of
  // UTF-8 bytes, 80 against 81, tells them apart.
  const QString tooLong = QString(79, 'n') + QString::fromUtf8("\xC3\xA9");
  EXPECT_TRUE(upload::fitsRemoteNameField(fits));
  EXPECT_FALSE(upload::fitsRemoteNameField(tooLong));
  uploader.localFilePaths = QStringList({file("a.log", "a"), file("b.log", "b")});
  uploader.remoteFileNames = QStringList({"u/a.log", tooLong});
  // The same uploader and recorder serve a second call, so the events of the first have to go.
  recorder.events.clear();
  uploader.sendFiles();
  EXPECT_EQ(recorder.events, QStringList({"error: The remote file name is longer than 80 bytes:\n" + tooLong, "finished"}));
  // The name that is too long belongs to the second file, which shows that the whole list is
  // checked before anything is sent.
  EXPECT_TRUE(server.messages().empty()) << "not even the first file goes";
}

TEST_F(UploadTest, ReportsAFileThatCannotBeOpened) {
  const QString missing = folder.filePath("missing.log");
  ScriptedLogServer server;
  // The readable file comes first: it arrives complete, and only then does the missing one end the
  // upload.
  const Recorder recorder = send(server.port(), {file("a.log", "a\n"), missing});
  EXPECT_EQ(recorder.events,
            QStringList({"error: Cannot open the following file for upload:\n" + missing, "aborted", "finished"}));
  ASSERT_TRUE(server.waitUntilDone());
  EXPECT_EQ(server.files().size(), 1u);
}

TEST_F(UploadTest, NeverSendsMoreThanTheSendHeaderAnnounced) {
  const QByteArray content = pattern(5000);
  const QString path = file("growing.log", content);
  // The log grows while the server reads its Send header.
  ScriptedLogServer server([&](const ServerMessage& message, int) {
    if (message.kind == "Send") {
      QFile log(path);
      if (log.open(QIODevice::Append)) log.write(pattern(3000));
    }
    return Reply::Received;
  });
  const Recorder recorder = send(server.port(), {path});
  ASSERT_TRUE(server.waitUntilDone());
  EXPECT_EQ(server.files().at("user/growing.log"), content);
  // Bytes beyond the announced size would reach the server where it expects the next header.
  EXPECT_EQ(server.messages().back().kind, "Finished") << "the server stays in step";
  EXPECT_EQ(recorder.events, QStringList({"success", "finished"}));
}

}  // namespace
