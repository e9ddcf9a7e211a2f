#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Every Qt Test class of this executable registers itself here and main runs them all.
namespace TestSuites {

using Factory = std::function<std::unique_ptr<QObject>()>;

std::vector<Factory>& all();

template <typename Suite>
struct Registration {
    Registration() { all().push_back([] { return std::make_unique<Suite>(); }); }
};

}

#define BRENNIC_TEST_SUITE(Suite) static const TestSuites::Registration<Suite> registration##Suite;
