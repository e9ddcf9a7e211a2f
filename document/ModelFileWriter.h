#pragma once

#include "TalvorEconomy.h"

#include <optional>
#include <string>

// A complete model file in the reader's own format, describing the model as it was
// loaded (not as the last run left it): settings, every entity with all its attributes,
// links with their loaded flows, data series with their loaded values, products with
// their loaded prices and inputs. Numbers are written in the shortest form that reads
// back exactly (negative zero, infinities and NaN included), so reading the file gives
// a model whose runs are identical to those of the original. A comment as the root's first
// child names the version that wrote the file.
std::string writeModelFile(const TalvorEconomy& economy);
// Carriage returns, line feeds and tabs in names are written as character references, so
// they read back as they were.

// The first text of the model, a name or a description, that an XML file cannot hold (a
// control character other than tab, line feed and carriage return, or bytes that are not
// UTF-8), as one sentence naming the entity and the attribute; nothing when every text
// can be written. The writers of the model file and of Save's picture are not called
// for a model that has one.
std::optional<std::string> unwritableText(const TalvorEconomy& economy);
