// Test entry point: a QCoreApplication (queued signals, threads and settings
// need one) with the programs' names, in temporary user folders.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "TestIsolation.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  kvr::test::UserFolderIsolation userFolders;
  QCoreApplication app(argc, argv);
  kvr::test::setApplicationNames();
  return RUN_ALL_TESTS();
}
