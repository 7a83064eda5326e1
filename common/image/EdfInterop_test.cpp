// EDF files written here must open in other EDF readers with the same sizes
// and values; fabio stands in for them.
#include "ImageFileUtils.h"
#include "ImageTestSupport_test.h"
#include "common/testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

const char* const kScript = R"(
import sys, fabio
image = fabio.open(sys.argv[1])
d = image.data
print(d.dtype.name, 'x'.join(str(s) for s in d.shape), ' '.join(repr(float(v)) for v in d.ravel()))
)";

TEST(EdfInterop, RecordOpensInFabio) {
  if (!kvr::test::pythonHasModule("fabio")) GTEST_SKIP() << "python3-fabio is not installed";
  kvr::test::TempDir dir;
  kvr::test::writeFile(dir.file("check.py"), kScript);
  EdfImage record;
  record.width = 3;
  record.height = 2;
  record.data = {0.5f, -1.0f, 2.0f, 3.25f, 1e6f, 7.0f};
  record.write(dir.file("r.edf"));
  const auto result = kvr::test::runPython(dir.file("check.py"), dir.file("r.edf"));
  EXPECT_EQ(result.status, 0) << result.output;
  EXPECT_EQ(result.output, "float32 2x3 0.5 0.0 2.0 3.25 1000000.0 7.0\n");
}

}  // namespace
