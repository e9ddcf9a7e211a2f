#pragma once

#include <QString>

#include <string>

// A model name or message made fit to show: UTF-8 when the bytes are valid UTF-8 (as in
// an XML file), otherwise one character per byte, so that no byte is lost or refused.
QString displayText(const std::string& bytes);
