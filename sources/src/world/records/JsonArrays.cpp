#include "JsonArrays.h"

#include <cstddef>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>

namespace {

// Shorter lists are made anew each time: that costs less than a search.
constexpr std::size_t kLongList = 4096;
// The table of the state shown, of a state of the history or two, and their parameters.
constexpr std::size_t kKept = 4;

template <class Number>
struct Made {
  std::vector<Number> numbers;
  QJsonArray array;
};

// Bit for bit: a NaN is the NaN it was, and -0 is not 0.
template <class Number>
bool sameBits(const std::vector<Number>& a, const std::vector<Number>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Number)) == 0;
}

template <class Number>
QJsonArray madeAnew(const std::vector<Number>& numbers) {
  QJsonArray array;
  for (const Number n : numbers) array.append(static_cast<double>(n));
  return array;
}

template <class Number>
class KeptArrays {
public:
  QJsonArray of(const std::vector<Number>& numbers) {
    std::deque<std::shared_ptr<const Made<Number>>> kept;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      kept = kept_;
    }
    for (const auto& made : kept)
      if (sameBits(made->numbers, numbers)) return made->array;
    auto made = std::make_shared<Made<Number>>(Made<Number>{numbers, madeAnew(numbers)});
    const std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_front(made);
    if (kept_.size() > kKept) kept_.pop_back();
    return made->array;
  }

private:
  std::mutex mutex_;
  std::deque<std::shared_ptr<const Made<Number>>> kept_;
};

}  // namespace

template <class Number>
QJsonArray jsonArrayOf(const std::vector<Number>& numbers) {
  if (numbers.size() < kLongList) return madeAnew(numbers);
  static KeptArrays<Number> kept;
  return kept.of(numbers);
}

template QJsonArray jsonArrayOf<float>(const std::vector<float>&);
template QJsonArray jsonArrayOf<double>(const std::vector<double>&);
