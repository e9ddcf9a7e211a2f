#pragma once

#include <cstddef>
#include <cstdint>

// Bounds the model-file reader puts on what a file may ask for. A file beyond any of them
// is refused with a message before anything is allocated for it, so a hostile or broken
// file can neither exhaust memory nor stall a run.
namespace ReaderLimits {

// Largest model file read at all; the whole file is held in memory while parsing.
inline constexpr std::uintmax_t MaxFileBytes = 256u * 1024u * 1024u;

// "DataYears": the number of yearly periods to simulate.
inline constexpr long long MinDataYears = 0;
inline constexpr long long MaxDataYears = 100000;

// "Count" of a Data element and "DataCount" of a Link element.
inline constexpr long long MaxValueCount = 1000000;

// Values held by every series and link flow together (the larger of the period count and
// the values a file gives, summed over all of them): about 400 MB per copy of the values,
// room for 10,000 entities over 100 years.
inline constexpr long long MaxTotalValues = 50000000;

// Bytes of a name or of a reference to one: entity, link, series, product and input names,
// and the government, producer, product and link names they refer to. Checked as each is
// read; the file is bounded by then, so what was read before is bounded too.
inline constexpr std::size_t MaxNameBytes = 4096;

// Not a refusal: "Link Not found!" reports of one load (unresolved links, product makers,
// cut cycles) passed on one by one, the rest counted in one last report.
inline constexpr long long MaxUnresolvedReports = 100;

// Series and link flows together; each costs a few hundred bytes even when empty.
inline constexpr long long MaxSeries = 1000000;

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
