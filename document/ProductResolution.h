#pragma once

#include "EntityIndex.h"
#include "LoadObserver.h"
#include "TalvorEconomy.h"

// Resolves every producer's products (registry order, then name order): the maker by
// the product's Government and Producer, its wage link (the maker's last link named
// LinkName) and each input among the maker's products. A maker that is not found is
// reported as: product name, Government and Producer, joined by single blanks.
//
// Purchases follow inputs recursively, so the inputs must form no cycle and stay within
// ReaderLimits: each input that closes a cycle is cut (left unresolved) and reported; a
// product whose one purchase would set off more purchases, or a deeper chain of inputs,
// than the limits allow, or consumers whose product links would make a run buy more than
// the limits allow, make the model unusable and throw ModelError.
// `index` is of `economy` as it is now.
void resolveProducts(TalvorEconomy& economy, const EntityIndex& index, LoadObserver* observer);
