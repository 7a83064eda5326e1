#include "ProgramEndRecord.h"

#include <QFile>

#include <csignal>
#include <ctime>

namespace kvr::test {

std::int64_t monotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

ProgramEndRecord::ProgramEndRecord() = default;

QProcessEnvironment ProgramEndRecord::environment(QProcessEnvironment base) const {
  base.insert("PELORIX_PROGRAM_END", folder_.filePath("end"));
  return base;
}

std::optional<ProgramEndRecord::End> ProgramEndRecord::read() const {
  QFile file(folder_.filePath("end"));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QList<QByteArray> fields = file.readAll().simplified().split(' ');
  bool statusRead = false, timeRead = false;
  if (fields.size() != 2) return std::nullopt;
  const int status = fields[0].toInt(&statusRead);
  const qint64 ns = fields[1].toLongLong(&timeRead);
  if (!statusRead || !timeRead) return std::nullopt;
  return End{status, ns / 1000000};
}

ProgramEndRecord::SignalledEnd ProgramEndRecord::signalAndWait(QProcess& program, int signal, int patienceMs) const {
  const std::int64_t signalled = monotonicMs();
  ::kill(pid_t(program.processId()), signal);
  SignalledEnd end;
  end.ended = program.waitForFinished(patienceMs);
  if (!end.ended) program.kill();
  // The program's own end where it recorded it (a sanitizer build, whose
  // scan of the heap at exit is no part of the user's program), else the
  // process's.
  end.recorded = read();
  end.afterMs = (end.recorded ? end.recorded->monotonicMs : monotonicMs()) - signalled;
  return end;
}

}  // namespace kvr::test
