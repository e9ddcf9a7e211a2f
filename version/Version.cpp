/*
 * Exposes the build's version and revision as strings, each built once on first call into a
 * function-local static and returned by reference, with the combined texts composed from the
 * simpler ones.
 */
#include "Version.h"

#include "BrennicVersionInfo.h"

const std::string& brennicVersion()
{
    static const std::string version = BRENNIC_VERSION_NUMBER;
    return version;
}

const std::string& brennicRevision()
{
    static const std::string revision = BRENNIC_REVISION;
    return revision;
}

const std::string& brennicVersionAndRevision()
{
    static const std::string text = brennicVersion() + " (revision " + brennicRevision() + ")";
    return text;
}

const std::string& brennicVersionText()
{
    static const std::string text = "Brennic " + brennicVersionAndRevision();
    return text;
}
