#pragma once

#include <string>

// The project's version, such as "0.1".
const std::string& brennicVersion();

// The source revision the build was made from, as `git describe --always --dirty` gave it
// ("9e78d72", "9e78d72-dirty"), or "unknown" for a build outside a git checkout.
const std::string& brennicRevision();

// "0.1 (revision 9e78d72)": what a program prints after its name for --version.
const std::string& brennicVersionAndRevision();

// "Brennic 0.1 (revision 9e78d72)": how files and pictures name the program that wrote them.
const std::string& brennicVersionText();
