// What a sanitizer build adds to every program: libraries loaded at run time
// stay loaded to the end, and a program's own end is recorded before the
// sanitizers' work at exit.

#include "common/testsupport/ProgramEndRecord.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace {

TEST(SanitizerBuild, ALibraryUnloadedAtRunTimeStaysLoaded) {
  void* probe = dlopen(KVR_SANITIZER_PROBE, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(probe, nullptr) << dlerror();
  ASSERT_NE(dlsym(probe, "kvrSanitizerProbe"), nullptr);
  EXPECT_EQ(dlclose(probe), 0);
  EXPECT_NE(dlopen(KVR_SANITIZER_PROBE, RTLD_NOW | RTLD_NOLOAD), nullptr)
      << "unloaded: what it keeps would be leaks of an unknown module at exit";
}

TEST(SanitizerBuild, AProgramRecordsItsOwnStatusAndTheMomentItEnded) {
  const kvr::test::ProgramEndRecord record;
  const QProcessEnvironment environment = record.environment(QProcessEnvironment());
  const std::int64_t before = kvr::test::monotonicMs();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv("PELORIX_PROGRAM_END", environment.value("PELORIX_PROGRAM_END").toLocal8Bit().constData(), 1);
    std::exit(143);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 143);
  const auto end = record.read();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->status, 143);
  EXPECT_GE(end->monotonicMs, before);
  EXPECT_LE(end->monotonicMs, kvr::test::monotonicMs());
}

}  // namespace
