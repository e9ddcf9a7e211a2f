#pragma once

#include <cstddef>
#include <cstdint>

// Bounds the model-file reader puts on what a file may ask for. A file beyond any of them
// is refused with a message before anything is allocated for it, so a hostile or broken
// file can neither exhaust memory nor stall a run.
namespace ReaderLimits {

// Largest model file read at all; the whole file is held in memory while parsing.
inline constexpr std::uintmax_t MaxFileBytes = 256u * 1024u * 1024u;

// Checked on the file's bytes before the XML library parses them. The library compares
// each attribute with the earlier ones of its element, so attributes are bounded per
// element; its tree takes about 120 bytes an element and 80 an attribute, so elements are
// bounded in number and the tree in proportion to the file.
inline constexpr int64_t MaxAttributesPerElement = 64;
inline constexpr int64_t MaxElements = 10000000;
inline constexpr int64_t MaxTreeBytesPerFileByte = 6;
// Small files are never refused for their tree.
inline constexpr int64_t MinTreeBudgetBytes = 1 << 20;

// "Count" of a Data element and "DataCount" of a Link element.
inline constexpr long long MaxValueCount = 1000000;

// Memory a model may take: its structure as read, and every series and link flow sized
// for the run. Room for 100,000 entities over 100 years. Where the machine has less than
// twice this, half its memory is the budget instead.
inline constexpr int64_t MaxModelBytes = int64_t{8} << 30;

// Reading a file (the XML library's copy of the text, its tree, and the model's structure
// as read) takes at most this many times the file's size, and the little any small file
// needs.
inline constexpr int64_t MaxLoadBytesPerFileByte = 12;
inline constexpr int64_t MinLoadBudgetBytes = 4 << 20;

// Bytes of a name or of a reference to one: entity, link, series, product and input names,
// and the government, producer, product and link names they refer to. Checked as each is
// read; the file is bounded by then, so what was read before is bounded too.
inline constexpr std::size_t MaxNameBytes = 4096;

// Not a refusal: "Link Not found!" reports of one load (unresolved links, product makers,
// cut cycles) passed on one by one, the rest counted in one last report.
inline constexpr long long MaxUnresolvedReports = 100;

// Purchases that one purchase of a product may set off through its inputs, counting an
// input reached along several paths once per path.
inline constexpr long long MaxPurchasesPerPurchase = 100000;

// Purchases of a whole run: every consumer's product links, each with the purchases its
// product sets off, in every period. Keeps a run to seconds rather than hours.
inline constexpr long long MaxPurchasesPerRun = 100000000;

// Longest chain of inputs below a product. Purchases recurse along it, and the model stops
// following inputs somewhat deeper than this, so an accepted chain is always bought whole.
inline constexpr int MaxInputDepth = 50;

// Not limits of ours: tinyxml2 refuses elements nested more than 100 deep
// (TINYXML2_MAX_ELEMENT_DEPTH, reported as XML_ELEMENT_DEPTH_EXCEEDED). Infinities and NaN
// are accepted wherever a number is and run through the simulation as IEEE arithmetic
// carries them; names keep every byte as the file gives it.

}  // namespace ReaderLimits
