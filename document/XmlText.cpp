/*
 * Holds two helpers for writing XML text. referenceWhitespaceInTags makes two passes over printed
 * XML. The first counts the raw carriage returns, line feeds and tabs that fall between '<' and
 * '>', to size the output, and it returns at once when there are none. The second copies the text
 * with those bytes replaced by references. unwritableInXml walks the bytes, letting ASCII through
 * except the disallowed controls, and checks each multi-byte UTF-8 sequence against the ranges its
 * lead byte allows.
 */
#include "XmlText.h"

#include <cstdio>

void referenceWhitespaceInTags(std::string& xml)
{
    std::size_t extra = 0;
    bool inTag = false;
    // Text between '>' and '<' is left alone; only the markup is scanned.
    for (char c : xml) {
        if (c == '<' || c == '>') {
            inTag = c == '<';
        } else if (inTag && (c == '\r' || c == '\n' || c == '\t')) {
            extra += 4;  // "&#10;" in place of one byte
        }
    }
    if (extra == 0) {
        return;
    }
    std::string out;
    // Each reference takes five bytes where the raw character took one, so each adds four: two
    // line feeds inside tags grow the text by 8.
    out.reserve(xml.size() + extra);
    inTag = false;
    for (char c : xml) {
        if (c == '<' || c == '>') {
            // The state flips before the test, so a '<' is copied as it is and begins the tag it
            // opens.
            inTag = c == '<';
        }
        if (inTag && c == '\r') {
            out += "&#13;";
        } else if (inTag && c == '\n') {
            out += "&#10;";
        } else if (inTag && c == '\t') {
            out += "&#9;";
        } else {
            out += c;
        }
    }
    xml.swap(out);
}

std::string unwritableInXml(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    for (std::size_t k = 0; k < n;) {
        const unsigned char c = p[k];
        // Returns at the first problem only, and positions are counted in bytes from 1.
        if (c < 0x20) {
            if (c == '\t' || c == '\n' || c == '\r') {
                ++k;
                continue;
            }
            char shown[8];
            std::snprintf(shown, sizeof shown, "0x%02X", c);
            return "the control character " + std::string(shown) + " at byte " + std::to_string(k + 1);
        }
        if (c < 0x80) {
            ++k;
            continue;
        }
        // A UTF-8 sequence: its length from the lead byte, continuation bytes after it,
        // no overlong forms, no surrogates, nothing beyond U+10FFFF.
        std::size_t length = 0;
        unsigned lowest = 0;
        unsigned highest = 0xBF;
        // C0 and C1 would be overlong two-byte forms, F5 and above would go past U+10FFFF, and a
        // stray continuation byte 80..BF is left with length 0. E0 needs A0 or more, ED stops at
        // 9F to keep out surrogates, F0 needs 90 or more, and F4 stops at 8F.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            lowest = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            lowest = c == 0xE0 ? 0xA0 : 0x80;
            highest = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            lowest = c == 0xF0 ? 0x90 : 0x80;
            highest = c == 0xF4 ? 0x8F : 0xBF;
        }
        // k + length <= n is tested before p[k + 1] is read, so a sequence cut off at the end of
        // the text is refused without reading past it.
        bool valid = length != 0 && k + length <= n && p[k + 1] >= lowest && p[k + 1] <= highest;
        for (std::size_t m = 2; valid && m < length; ++m) {
            valid = p[k + m] >= 0x80 && p[k + m] <= 0xBF;
        }
        // U+FFFE and U+FFFF are not XML characters either.
        if (valid && length == 3 && c == 0xEF && p[k + 1] == 0xBF && p[k + 2] >= 0xBE) {
            valid = false;
        }
        if (!valid) {
            return "bytes that are not UTF-8 at byte " + std::to_string(k + 1);
        }
        k += length;
    }
    return {};
}
