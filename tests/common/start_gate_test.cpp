#include "common/start_gate.h"

#include <gtest/gtest.h>

#include <future>
#include <string>

using namespace velmar;

namespace {

// Whatever comes first decides: a gate opened stays open, one called off
// stays called off.
TEST(StartGate, TheFirstDecisionStays) {
    struct Case {
        std::string steps;  // o: Open, c: CallOff
        bool passes;
        const char* label;
    };
    const Case cases[] = {
        {"o", true, "opened"},
        {"c", false, "called off"},
        {"oc", true, "called off after it was opened"},
        {"co", false, "opened after it was called off"},
        {"oo", true, "opened twice"},
        {"cc", false, "called off twice"},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(cs.label);
        TStartGate gate;
        EXPECT_FALSE(gate.isOpen());
        for (char step : cs.steps) step == 'o' ? gate.Open() : gate.CallOff();
        EXPECT_EQ(gate.Wait(), cs.passes);
        EXPECT_EQ(gate.isOpen(), cs.passes);
    }
}

// A thread waiting at the gate goes on when another thread decides.
TEST(StartGate, AWaitingThreadLearnsTheDecision) {
    for (bool open : {true, false}) {
        SCOPED_TRACE(open ? "opened" : "called off");
        TStartGate gate;
        std::promise<void> waiting;
        auto passed = std::async(std::launch::async, [&] {
            waiting.set_value();
            return gate.Wait();
        });
        waiting.get_future().wait();
        open ? gate.Open() : gate.CallOff();
        EXPECT_EQ(passed.get(), open);
    }
}

}  // namespace
