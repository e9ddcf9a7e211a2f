#pragma once

#include "Image.h"

#include <optional>
#include <string>

// Writes image as an 8-bit RGBA PNG with a "Software" text chunk naming this version.
// Returns why it could not, or nothing on success; a failed write leaves no partial file behind.
std::optional<std::string> writePng(const std::string& path, const Image& image);
