#pragma once

#include <QString>

#include <string>

// A model name or message made fit to show: UTF-8 when the bytes are valid UTF-8 (as in
// an XML file), otherwise one character per byte, so that no byte is lost or refused.
QString displayText(const std::string& bytes);

// A number as the user types one: the shortest text that reads back as the same number,
// in fixed notation where that stays short (a balance of a million reads "1000000", not
// "1e+06"), so a field left as it is changes nothing.
QString editableNumber(double value);
