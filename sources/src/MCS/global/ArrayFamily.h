#pragma once
// Growable plain heap arrays (malloc/realloc blocks freed by the owner with free),
// for records that must stay plain C data. Instantiated for float and unsigned int.
// On a failed (re)allocation the array pointer is left null, size is unchanged and
// std::runtime_error is thrown.

namespace mcs {

template <class T>
void array_push_back(T** array, unsigned int& size, T value);

// position == size appends; position > size throws and changes nothing.
template <class T>
void array_insert(T** array, unsigned int& size, unsigned int position, T value);

template <class T>
void array_append_array(T** array, unsigned int& size, T** source, unsigned int count);

}  // namespace mcs
