/*
 * Builds a resources folder inside a temporary directory and fills it with element files, text for
 * FFAST and binary for XCOM. The constructor makes the folders that the write methods rely on, and
 * the path methods give writers and tests the same file names.
 */
#include "ElementFixture_test.h"

#include <boost/filesystem.hpp>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace elements::test {

namespace {

void appendLittleEndian(std::string& out, std::uint32_t bits) {
  // Lowest byte first, whatever the machine's own order: 258 (0x0102) becomes 02 01 00 00.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

void appendFloat(std::string& out, float v) {
  std::uint32_t bits;
  // Copies the float's bit pattern; a cast would convert the value instead.
  std::memcpy(&bits, &v, 4);
  appendLittleEndian(out, bits);
}

// The declared count is separate from the records so that a file can announce more than it holds.
std::string xcomBytes(const std::vector<XcomRecord>& records, int declared) {
  std::string bytes;
  appendLittleEndian(bytes, static_cast<std::uint32_t>(declared));
  for (const auto& r : records)
    for (float v : r) appendFloat(bytes, v);
  return bytes;
}

}  // namespace

ElementFolder::ElementFolder() {
  boost::filesystem::create_directories(temp_.path() / "elements" / "FFASTCrossSections");
  boost::filesystem::create_directories(temp_.path() / "elements" / "XCOMCrossSections");
}

void ElementFolder::writeAbbr(const std::string& text) const {
  kvr::test::writeFile(temp_.file("elements/abbr"), text);
}

void ElementFolder::writeWeights(const std::string& text) const {
  kvr::test::writeFile(temp_.file("elements/weight"), text);
}

void ElementFolder::writeDensities(const std::string& text) const {
  kvr::test::writeFile(temp_.file("elements/density"), text);
}

std::string ElementFolder::ffastPath(int z) const {
  return dir() + "/elements/FFASTCrossSections/" + std::to_string(z);
}

std::string ElementFolder::xcomPath(int z) const {
  return dir() + "/elements/XCOMCrossSections/" + std::to_string(z) + ".bin";
}

void ElementFolder::writeElement(int z, const ElementFiles& files) const {
  std::ostringstream text;
  // With 17 significant digits a double survives the trip through text unchanged.
  text.precision(17);
  text << "E f1 f2 photo scattering total\n";
  for (const auto& row : files.ffast)
    text << row[0] << ' ' << row[1] << ' ' << row[2] << ' ' << row[3] << ' ' << row[4] << ' ' << row[5] << '\n';
  kvr::test::writeFile(ffastPath(z), text.str());
  kvr::test::writeFile(xcomPath(z), xcomBytes(files.xcom, static_cast<int>(files.xcom.size())));
}

void ElementFolder::writeTruncatedXcom(int z, int count) const {
  // Only the 4-byte count is written, with no record behind it.
  kvr::test::writeFile(xcomPath(z), xcomBytes({}, count));
}

}  // namespace elements::test
