/*
 * Runs the same array checks for float and unsigned int through a typed fixture that owns one
 * block. The tests pass the fixture's pointer and count by reference, and its destructor frees
 * whatever block they end with.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "MCS/global/ArrayFamily.h"

using namespace mcs;

// One plain malloc block and its count, freed like the engine's owners do.
template <class T>
struct PlainArray : ::testing::Test {
  // Must start as null with size 0, the state in which the first insertion allocates.
  T* data = nullptr;
  unsigned int size = 0;
  ~PlainArray() override { std::free(data); }
  std::vector<T> values() const { return std::vector<T>(data, data + size); }
};

using ElementTypes = ::testing::Types<float, unsigned int>;
TYPED_TEST_SUITE(PlainArray, ElementTypes);

TYPED_TEST(PlainArray, PushBackAndInsertKeepOrder) {
  using T = TypeParam;
  array_push_back<T>(&this->data, this->size, T(1));
  array_push_back<T>(&this->data, this->size, T(3));
  // The array goes from {1, 3} to {1, 2, 3}, and the front insert then shifts the whole content by
  // one.
  array_insert<T>(&this->data, this->size, 1, T(2));  // middle
  array_insert<T>(&this->data, this->size, 0, T(0));  // front
  array_insert<T>(&this->data, this->size, 4, T(4));  // position == size appends
  EXPECT_EQ(this->values(), (std::vector<T>{0, 1, 2, 3, 4}));
}

TYPED_TEST(PlainArray, InsertBeyondTheEndFailsAndChangesNothing) {
  using T = TypeParam;
  array_push_back<T>(&this->data, this->size, T(7));
  // Kept to show that the refused insert did not even reallocate.
  T* before = this->data;
  try {
    array_insert<T>(&this->data, this->size, 2, T(9));
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Position out of range from array_insert!!!");
  }
  EXPECT_EQ(this->data, before);
  EXPECT_EQ(this->values(), std::vector<T>{7});
}

TYPED_TEST(PlainArray, AppendArrayOntoEmptyAndFilled) {
  using T = TypeParam;
  T source[5] = {1, 2, 3, 4, 5};
  // The function takes a pointer to a pointer, which the address of the array itself is not.
  T* sourcePointer = source;
  array_append_array<T>(&this->data, this->size, &sourcePointer, 5);
  EXPECT_EQ(this->size, 5u);
  // The second call grows an existing block and takes only the first 2 of the 5 source elements.
  array_append_array<T>(&this->data, this->size, &sourcePointer, 2);
  EXPECT_EQ(this->values(), (std::vector<T>{1, 2, 3, 4, 5, 1, 2}));
}
