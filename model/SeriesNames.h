#pragma once

#include <array>
#include <string_view>

// The series every entity of a kind gets when a run is set up, in set-up order.
// "StabiltyRate" is spelled so on purpose: files and exports use that name.
extern const std::array<std::string_view, 20> consumerSeriesNames;
extern const std::array<std::string_view, 20> producerSeriesNames;
extern const std::array<std::string_view, 14> governmentSeriesNames;
