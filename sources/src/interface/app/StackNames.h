#pragma once
// Readable text of a crash dump's return addresses, named through the module
// map of the process that crashed.

#include "ModuleMap.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace applog {

struct FrameName {
  std::string function;  // empty when unknown
  std::string location;  // "file:line", empty when unknown
};

// Names the addresses (inside the file, as offsets from the module's base) of
// one module; returns one entry per offset, or none when it cannot name any.
using ModuleNamer =
    std::function<std::vector<FrameName>(const std::string& module, const std::vector<std::uint64_t>& offsets)>;

// Asks binutils' addr2line ("-f -C"); no names when it is missing or fails.
std::vector<FrameName> nameWithAddr2line(const std::string& module, const std::vector<std::uint64_t>& offsets);

// In a dump written by crashSignalHandler, frame 0 is the handler, frame 1 the
// signal trampoline the kernel returns to, frame 2 the instruction the signal
// interrupted; the frames beyond are return addresses.
constexpr size_t kTrampolineFrame = 1;
constexpr size_t kInterruptedFrame = 2;

// One line per frame, innermost first, numbered as Boost.Stacktrace prints a
// trace (" 0# ..."): "<function> at <file:line>", "<function> in <module>",
// "0x<address> in <module>+0x<offset>" when the module cannot name it, or
// "0x<address>" outside every known module.
std::string formatTrace(const std::vector<std::uint64_t>& addresses, const ModuleMap& map,
                        const ModuleNamer& namer = nameWithAddr2line);

}  // namespace applog
