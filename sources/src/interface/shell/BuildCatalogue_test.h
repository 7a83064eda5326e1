#pragma once
// The build's French catalogue (i18n/fr.qm of the build's resources) put
// into a window's resources folder: the program as a French user has it.

#include "interface/shell/MainWindowTestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace kvr::test {

inline ::testing::AssertionResult installBuildCatalogue(const WindowResources& resources) {
  QFile compiled(QStringLiteral(PELORIX_FRENCH_QM));
  if (!compiled.open(QIODevice::ReadOnly))
    return ::testing::AssertionFailure() << "the build's catalogue " << PELORIX_FRENCH_QM;
  resources.writeFile("i18n/fr.qm", compiled.readAll());
  return ::testing::AssertionSuccess();
}

}  // namespace kvr::test
