#pragma once

#include "PictureOptions.h"

#include <iosfwd>

class CBrennicDoc;

// Writes the pictures options asks for. False after one line on err naming the file and
// the reason (also when this build has no graphics).
bool writePictures(const CBrennicDoc& document, const PictureOptions& options, std::ostream& err);
