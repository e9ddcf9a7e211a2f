#pragma once

#include <optional>
#include <string>
#include <vector>

class TalvorEconomy;

// Draws the chart of the economy's series without a display (Qt's offscreen platform, when
// no application runs yet) and writes it to path as PNG or SVG. No addresses: what the time
// graph shows after a load. Nothing on success, else one line saying why. `note`, when
// given, is set to a line saying how many lines were left out, or emptied.
std::optional<std::string> writeChartPicture(const TalvorEconomy& economy, double dataYears,
                                             const std::vector<std::string>& addresses, int width,
                                             int height, const std::string& path, std::string* note = nullptr);
