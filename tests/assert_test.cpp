// Checks for programming errors: a failed check reaches the installed handler with its
// condition and message (a test's handler throws to go on); a passing check calls nothing.
#include <gtest/gtest.h>

#include <string>

#include "FreshContext.h"
#include "LogCapture.h"
#include "game/Utils.h"
#include "platform/Facades.h"
#include "platform/core/Assert.h"
#include "platform/core/Scene.h"

namespace {

// Copies the texts, so they can be read after the throw whatever becomes of the pointers.
struct AssertFailure {
    std::string condition, message;
};

// The handler is a plain function pointer and can capture nothing, so its count lives outside the
// fixture and SetUp resets it.
int calls = 0;

void Throw(const char* condition, const char* message, const char*, int) {
    ++calls;
    throw AssertFailure{condition, message};
}

class Assertions : public ::testing::Test {
protected:
    FreshContext fresh;
    void SetUp() override {
        calls = 0;
        previous_ = rg::SetAssertHandler(Throw);
    }
    void TearDown() override { rg::SetAssertHandler(previous_); }

private:
    rg::AssertHandler previous_ = nullptr;
};

TEST_F(Assertions, AFailedCheckReachesTheHandlerWithItsConditionAndMessage) {
    const int* missing = nullptr;
    try {
        RG_ASSERT(missing, "no value to read");
        ADD_FAILURE() << "the check did not fail";
    } catch (const AssertFailure& failure) {
        // The condition arrives as its source text, not as its value.
        EXPECT_EQ(failure.condition, "missing");
        EXPECT_EQ(failure.message, "no value to read");
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(Assertions, APassingCheckCallsNothingAndEvaluatesItsConditionOnce) {
    int evaluated = 0;
    const int value = 3;
    // The inner brackets keep the comma from splitting the macro's arguments; the expression
    // counts one evaluation and yields a non-null pointer.
    RG_ASSERT((++evaluated, &value), "never fails");
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(Assertions, InstallingAHandlerGivesBackThePreviousOne) {
    EXPECT_EQ(rg::SetAssertHandler(nullptr), &Throw) << "null restores the default";
    EXPECT_NE(rg::SetAssertHandler(Throw), &Throw) << "the default handler was in place";
}

// What the game must not do: ask the physics world with no engine running, look for the
// controller in a scene without one (after the log line the game writes).
TEST_F(Assertions, MisusesOfTheEngineAndTheControllerLookupFailTheirChecks) {
    EXPECT_THROW(rg::Physics::CheckBox({0, 0.5f, 0}, glm::vec3(0.4f)), AssertFailure);

    rg::Scene scene;
    rg::Scene::SetCurrent(&scene);
    LogCapture log;
    EXPECT_THROW(Utils::InstanciarCJ(), AssertFailure);
    ASSERT_EQ(log.messages.size(), 1u);
    EXPECT_EQ(log.messages[0], "No s'ha pogut trobar l'script ControladorJoc de ControladorJoc");
    rg::Scene::SetCurrent(nullptr);
    EXPECT_EQ(calls, 2);
}

}  // namespace
