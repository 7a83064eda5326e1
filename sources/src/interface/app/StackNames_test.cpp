// Module maps and the naming of a dead process's return addresses.

#include "ModuleMap.h"
#include "StackNames.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

using applog::FrameName;
using applog::LoadedModule;
using applog::ModuleMap;

// Kept out of line so that it has code at an address of its own, which the tests look up in the
// module map and hand to addr2line. The last naming test searches for this name as a string, so
// renaming one means renaming both.
__attribute__((noinline)) int stackNamesTestMarker(int x) { return x * 3 + 1; }

namespace {

std::string thisProgram() {
  char buffer[4096];
  // readlink writes no terminating zero, so the returned count is the only mark of the path's end.
  // A failure gives -1, which becomes an empty string below.
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return std::string(buffer, n > 0 ? static_cast<size_t>(n) : 0);
}

std::uint64_t addressOf(int (*f)(int)) { return reinterpret_cast<std::uintptr_t>(f); }

}  // namespace

TEST(ModuleMap, OfThisProcessFindsThisProgramAndSurvivesItsText) {
  const ModuleMap map = ModuleMap::ofThisProcess();
  const std::uint64_t marker = addressOf(&stackNamesTestMarker);
  const LoadedModule* module = map.find(marker);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->path, thisProgram());

  // Writes the map as text and reads it back: the same address must lead to the same base and
  // path, since a dump is named from such text after its process is gone.
  const ModuleMap again = ModuleMap::parse(map.text());
  ASSERT_EQ(again.modules().size(), map.modules().size());
  const LoadedModule* parsed = again.find(marker);
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(parsed->base, module->base);
  EXPECT_EQ(parsed->path, module->path);
}

TEST(ModuleMap, ParseLeavesOutLinesThatAreNotModules) {
  const ModuleMap map = ModuleMap::parse(
      "0x1000 0x2000 0x1000 /lib/with space/libone.so\n"
      "garbage\n"
      "0x3000 0x2000 0x0 /lib/backwards.so\n"
      "0x4000 0x5000 0x4000\n"
      "5000 6000 0 /lib/libtwo.so\n");
  // Two of the five lines stay. "garbage" has no numbers, the third line ends before it starts,
  // and the fourth has no path. The first shows that a path may hold spaces, the last that numbers
  // are hexadecimal without 0x too: 5000 to 6000 covers 0x5800.
  ASSERT_EQ(map.modules().size(), 2u);
  EXPECT_EQ(map.modules()[0].path, "/lib/with space/libone.so");
  EXPECT_EQ(map.find(0x5800)->path, "/lib/libtwo.so");
  EXPECT_EQ(map.find(0x2000), nullptr);  // past the end
}

TEST(FormatTrace, NamesEachFrameThroughItsModuleOrSaysWhereItLies) {
  ModuleMap map;
  map.add({0x400000, 0x500000, 0x400000, "/opt/app/program"});
  map.add({0x7f0000000000, 0x7f0000100000, 0x7f0000000000, "/lib/libc.so.6"});
  std::vector<std::pair<std::string, std::vector<std::uint64_t>>> calls;
  const applog::ModuleNamer namer = [&](const std::string& module, const std::vector<std::uint64_t>& offsets) {
    calls.emplace_back(module, offsets);
    // No names for a whole module: its frames must fall back to address, module and offset.
    if (module == "/lib/libc.so.6") return std::vector<FrameName>{};
    return std::vector<FrameName>{{"crashHere()", "/src/a.cpp:12"}, {"main", ""}};
  };
  // The handler, the trampoline, the interrupted instruction, then return addresses.
  const std::vector<std::uint64_t> addresses{0x401235, 0x7f0000012345, 0x7f0000020000, 0x480010, 0x900000};

  // Frame 0 is 0x401235 - 0x400000 = 0x1235, asked for as 0x1234; frame 3 is 0x80010, asked for as
  // 0x8000f. Frames 1 and 2 keep 0x12345 and 0x20000. 0x900000 lies in neither module, so the
  // namer is not asked about it.
  const std::string text = applog::formatTrace(addresses, map, namer);
  EXPECT_EQ(text,
            " 0# crashHere() at /src/a.cpp:12\n"
            " 1# 0x7f0000012345 in /lib/libc.so.6+0x12345\n"
            " 2# 0x7f0000020000 in /lib/libc.so.6+0x20000\n"
            " 3# main in /opt/app/program\n"
            " 4# 0x900000\n");
  // One call per module; a return address is named by the byte before it,
  // the trampoline and the interrupted instruction by themselves.
  ASSERT_EQ(calls.size(), 2u);
  // Matched by module name, so the order in which the modules are asked does not matter.
  for (const auto& [module, offsets] : calls) {
    if (module == "/opt/app/program")
      EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x1234, 0x8000f}));
    else
      EXPECT_EQ(offsets, (std::vector<std::uint64_t>{0x12345, 0x20000}));
  }
}

TEST(NameWithAddr2line, NamesAFunctionOfThisProgram) {
  const ModuleMap map = ModuleMap::ofThisProcess();
  const std::uint64_t marker = addressOf(&stackNamesTestMarker);
  const LoadedModule* module = map.find(marker);
  ASSERT_NE(module, nullptr);
  // Two bytes past the entry is still inside the function, so the name must come from the range
  // that holds the offset, not from an exact start address.
  const std::vector<FrameName> names = applog::nameWithAddr2line(module->path, {marker - module->base + 2});
  ASSERT_EQ(names.size(), 1u);
  EXPECT_NE(names[0].function.find("stackNamesTestMarker"), std::string::npos) << names[0].function;
}

// Failure is an empty vector, not one blank entry per offset.
TEST(NameWithAddr2line, GivesNoNamesForAModuleItCannotRead) {
  EXPECT_TRUE(applog::nameWithAddr2line("/nonexistent/module.so", {0x10}).empty());
  EXPECT_TRUE(applog::nameWithAddr2line("relative/module.so", {0x10}).empty());
}
