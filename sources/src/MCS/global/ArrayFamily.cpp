/*
 * Grows plain C arrays by exactly the number of elements added, with no spare capacity, so each
 * call asks for a new block size. The three public functions first get room through growTo, then
 * write the elements, and raise size last, so a throw leaves the count as it was.
 */
#include "MCS/global/ArrayFamily.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "common/core/Errors.h"

namespace mcs {
namespace {

// A block able to hold newSize elements: fresh when the array is empty, else the
// old block grown. On failure *array becomes null and the error names the caller.
template <class T>
void growTo(T** array, unsigned int size, unsigned int newSize, const char* caller) {
  // The old pointer is not read or freed when size is 0, so an empty array must not own a block.
  const bool fresh = size == 0;
  void* block = fresh ? std::malloc(sizeof(T) * newSize) : std::realloc(*array, sizeof(T) * newSize);
  *array = static_cast<T*>(block);
  if (block == nullptr)
    KVR_THROW(std::runtime_error,
              std::string(fresh ? "Memory allocation from " : "Memory reallocation from ") + caller + "!!!");
}

}  // namespace

template <class T>
void array_push_back(T** array, unsigned int& size, T value) {
  growTo(array, size, size + 1, "array_push_back");
  (*array)[size] = value;
  size += 1;
}

template <class T>
void array_insert(T** array, unsigned int& size, unsigned int position, T value) {
  // Checked before growing, so a refused insert leaves the pointer as well as the contents alone.
  if (position > size) KVR_THROW(std::runtime_error, "Position out of range from array_insert!!!");
  growTo(array, size, size + 1, "array_insert");
  // Source and destination overlap by all but one element, which memmove allows and memcpy does
  // not.
  std::memmove(*array + position + 1, *array + position, sizeof(T) * (size - position));
  (*array)[position] = value;
  size += 1;
}

template <class T>
void array_append_array(T** array, unsigned int& size, T** source, unsigned int count) {
  growTo(array, size, size + count, "array_append_array");
  // *source is read after the growth, so it must not be a separate pointer into the old block,
  // which realloc may have moved.
  std::memcpy(*array + size, *source, sizeof(T) * count);
  size += count;
}

// The template bodies are visible only here, so another element type needs its own lines to link.
// It must also be trivially copyable, because elements are moved as raw bytes.
template void array_push_back<float>(float**, unsigned int&, float);
template void array_push_back<unsigned int>(unsigned int**, unsigned int&, unsigned int);
template void array_insert<float>(float**, unsigned int&, unsigned int, float);
template void array_insert<unsigned int>(unsigned int**, unsigned int&, unsigned int, unsigned int);
template void array_append_array<float>(float**, unsigned int&, float**, unsigned int);
template void array_append_array<unsigned int>(unsigned int**, unsigned int&, unsigned int**, unsigned int);

}  // namespace mcs
