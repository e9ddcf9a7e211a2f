#pragma once

#include "TalvorEconomy.h"

#include <string>

// A complete model file in the reader's own format, describing the model as it was
// loaded (not as the last run left it): settings, every entity with all its attributes,
// links with their loaded flows, data series with their loaded values, products with
// their loaded prices and inputs. Numbers are written in the shortest form that reads
// back exactly (negative zero, infinities and NaN included), so reading the file gives
// a model whose runs are identical to those of the original. A comment as the root's first
// child names the version that wrote the file.
std::string writeModelFile(const TalvorEconomy& economy);
