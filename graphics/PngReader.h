#pragma once

#include "Image.h"

#include <string>

// Reads a PNG of any colour type into 8-bit RGBA.
struct PngReadResult {
    Image image;
    std::string error;   // empty on success
};

PngReadResult readPng(const std::string& path);
