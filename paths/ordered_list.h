#pragma once

#include <cstdint>
#include <vector>

#include "core/item.h"
#include "core/list.h"
#include "core/ref.h"

// Helpers for lists kept in an order: searching one without a cursor, and building one
// at once from elements already in order.

// The index of the first element the order does not put before the key (count when
// every element comes first). order(element, key) < 0 means the element comes first.
std::int32_t LowerBoundI(const List* list, Item* key, OrderFn order);

// The index of the element the order finds equal to the key, or -1.
std::int32_t FindInOrderI(const List* list, Item* key, OrderFn order);

// A perfectly balanced list of the elements, which are in the list's order. The list is
// interned when every element is.
NonnullRef<List> BuildListU(std::vector<Ref<HashItem>> elements);
