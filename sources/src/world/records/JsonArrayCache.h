#pragma once
// The JSON array of a list of numbers, made once and handed out again while
// the numbers stay the same. A set-up is written whole for each comparison of
// two states and for each digest of it; a table of a million samples takes a
// tenth of a second to become JSON, and the numbers rarely change between two
// writes. A copy of the owner shares the array made (Qt's arrays are shared
// on copy, read-only across threads); a copy whose numbers differ makes its own.

#include <QJsonArray>

#include <cstring>
#include <memory>
#include <vector>

template <class Number>
class JsonArrayCache {
public:
  JsonArrayCache() = default;
  // The owner may be copied on one thread while another writes it.
  JsonArrayCache(const JsonArrayCache& other) : made_(std::atomic_load(&other.made_)) {}
  JsonArrayCache& operator=(const JsonArrayCache& other) {
    std::atomic_store(&made_, std::atomic_load(&other.made_));
    return *this;
  }

  // The array of `numbers`, each as a double.
  QJsonArray of(const std::vector<Number>& numbers) const {
    std::shared_ptr<const Made> made = std::atomic_load(&made_);
    if (made && sameBits(made->numbers, numbers)) return made->array;
    auto fresh = std::make_shared<Made>();
    fresh->numbers = numbers;
    for (const Number n : numbers) fresh->array.append(static_cast<double>(n));
    const QJsonArray array = fresh->array;
    std::atomic_store(&made_, std::shared_ptr<const Made>(std::move(fresh)));
    return array;
  }

private:
  struct Made {
    std::vector<Number> numbers;
    QJsonArray array;
  };

  // Bit for bit: a NaN is the NaN it was, and -0 is not 0.
  static bool sameBits(const std::vector<Number>& a, const std::vector<Number>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(Number)) == 0);
  }

  mutable std::shared_ptr<const Made> made_;
};
