#pragma once
// How the scene editor names sample objects between the tree, the properties
// pane and its own operations: (component index, subcomponent index or -1 for
// the component itself). Deletion requests carry lists of them.

#include <QMetaType>

#include <cstddef>
#include <utility>
#include <vector>

using SelectionPair = std::pair<size_t, int>;
using SelectionPairs = std::vector<SelectionPair>;

Q_DECLARE_METATYPE(SelectionPairs)
