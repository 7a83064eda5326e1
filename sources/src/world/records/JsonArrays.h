#pragma once
// The JSON array of a list of numbers, each as a double. A set-up is written
// whole for each comparison of two states and for each digest of it, always
// from a copy of the World; a table of a million samples takes a tenth of a
// second to become JSON, and rarely changes between two writes. So the
// arrays of the last few long lists written are kept, whoever wrote them,
// and handed out again for a list that holds the same numbers bit for bit
// (Qt's arrays are shared on copy and read-only across threads).

#include <QJsonArray>

#include <vector>

template <class Number>
QJsonArray jsonArrayOf(const std::vector<Number>& numbers);

extern template QJsonArray jsonArrayOf<float>(const std::vector<float>&);
extern template QJsonArray jsonArrayOf<double>(const std::vector<double>&);
