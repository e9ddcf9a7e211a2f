/*
 * The registry is a function-local static, so it exists before any suite's static Registration
 * pushes to it, in whatever order files initialize.
 */
#include "TestSuites.h"

std::vector<TestSuites::Factory>& TestSuites::all()
{
    static std::vector<Factory> suites;
    return suites;
}
