// The state loop every step runs: retry budgets, pauses, the cancel and
// seat tests and the texts it sends, on a scripted step whose pauses are
// counted instead of slept.
#include "update/Step.h"

#include "objecttree/RecordingLog.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// "<level> <tag> [<code> ]<text>" per message.
std::vector<std::string> stepLogLines(const RecordingLog& log)
{
    std::vector<std::string> lines;
    for (const RecordingLog::Entry& entry : log.entries()) {
        // The code is always written, even when it is 0, so an expected line such as "3
        // ScriptedStep 0 Scripted failed: ..." carries a 0 between tag and text.
        lines.push_back(std::to_string(entry.level) + " " + entry.tag + " " +
                        std::to_string(entry.code) + " " + entry.text);
    }
    return lines;
}

// stateName() uses these values as indexes into its table of names, so a new state needs its name
// at the same position there.
enum class Scripted { Start, Work, Other, Error, Canceled, Success };

// A step that is also its own state machine: main() hands itself to stateLoop(), which calls back
// into runState() and the small query methods. The test's handler decides each transition, while
// the public members record what the loop did.
class ScriptedStep : public Step
{
public:
    using Value = Step::State<Scripted>;
    using Handler = std::function<Value(ScriptedStep&, Value&)>;

    explicit ScriptedStep(RecordingLog& log)
        : Step(&log, "/work", IpV4Address("172.16.16.0"), "/pkg", "/pkg/boards", "/pkg/version.xml")
    {
        stepStateChanged.addDelegate<ScriptedStep, &ScriptedStep::onState>(this);
        statusMessage.addDelegate<ScriptedStep, &ScriptedStep::onStatus>(this);
    }

    ErrorCode main() override
    {
        // Start gets a full budget, so a handler that leaves it at once never comes near the retry
        // limit.
        Value current(Scripted::Start, kRetries, kWaitMs);
        return stateLoop(current, *this);
    }
    const char* getName() const override { return "ScriptedStep"; }

    // The loop's machine.
    Value runState(Value& current)
    {
        // Both records are made before the handler runs, so they show the state as the loop passed
        // it in. The loop has already taken this run off the count by then: with a budget of 10,
        // the first run records 9.
        ++runs[current.state];
        seenRetries.push_back(current.retryCount);
        return handler(*this, current);
    }
    std::string stateName(Scripted state) const
    {
        static const char* const names[] = {"Start", "Work",     "Other",
                                            "Error", "Canceled", "Success"};
        return names[static_cast<int>(state)];
    }
    // Answers true for every state, so a cancel is noticed whichever state the script is in.
    bool testsCancel() const { return true; }
    bool cardRemoved() const { return !seated; }
    const char* failureText() const { return "Scripted failed: "; }
    const char* cancelText() const { return "Scripted canceled: "; }
    const char* successText() const { return kSuccessText; }

    void status(const std::string& text) { sendStatusMessage(Log::Error, text); }
    // With every part empty the message has nothing to log, yet listeners still need the event in
    // order to clear a text they show.
    void emptyStatus() { sendStatusMessage(Log::Notice, "", std::string(), ""); }

    // Must be set before main() is called: invoking an empty std::function throws
    // std::bad_function_call.
    Handler handler;
    bool seated = true;
    // Reading a state that never ran through operator[] inserts and returns 0, which the cancel
    // test relies on for Other.
    std::map<Scripted, int> runs;
    std::vector<int> seenRetries;
    std::vector<uint32_t> pauses;
    std::vector<std::string> states;
    std::vector<std::string> statuses;

protected:
    // Records the wait instead of sleeping, so a test can check both the number and the length of
    // the pauses without taking that time.
    void pause(uint32_t milliseconds) override { pauses.push_back(milliseconds); }

private:
    void onState(const std::string& name) { states.push_back(name); }
    void onStatus(const std::string& text) { statuses.push_back(text); }
};

// Enters a state with a fresh budget. A handler that returns its current value instead keeps the
// reduced count, and so uses up retries.
ScriptedStep::Value to(Scripted state)
{
    return ScriptedStep::Value(state, Step::kRetries, Step::kWaitMs);
}

class StepTest : public ::testing::Test
{
protected:
    // Declared before step_ because the step keeps a pointer to it: members are destroyed in
    // reverse order, so the log outlives the step.
    RecordingLog log_;
    ScriptedStep step_{log_};
};

TEST_F(StepTest, AStateThatAlwaysRetriesRunsItsBudgetThenBecomesErrorSilently)
{
    // Start moves on once, then Work keeps returning itself with whatever count the loop left in
    // it.
    step_.handler = [](ScriptedStep&, ScriptedStep::Value& current) {
        return current.state == Scripted::Start ? to(Scripted::Work) : current;
    };

    EXPECT_EQ(step_.main().getLastError(), 1u);

    EXPECT_EQ(step_.runs[Scripted::Work], 10);
    // The first run sees 9 runs left, the last none.
    const std::vector<int> workRetries(step_.seenRetries.begin() + 1, step_.seenRetries.end());
    EXPECT_EQ(workRetries, (std::vector<int>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0}));
    // One pause after each run: Start's and the ten of Work.
    EXPECT_EQ(step_.pauses, std::vector<uint32_t>(11, 244));
    // Running out of retries raises no state event for Error, so only the step into Work is
    // listed. The closing failure text is logged all the same.
    EXPECT_EQ(step_.states, std::vector<std::string>{"Work"});
    EXPECT_EQ(stepLogLines(log_),
              std::vector<std::string>{"3 ScriptedStep 0 Scripted failed: (172.16.16.0)"});
}

TEST_F(StepTest, ACancelDuringAHandlerEndsCanceledOnePauseLater)
{
    // The cancel is set while Work is still running, and the handler then asks for Other. The loop
    // looks at the cancel before it runs the next state, so Canceled replaces Other and Other's
    // handler is never entered.
    step_.handler = [](ScriptedStep& self, ScriptedStep::Value& current) {
        if (current.state == Scripted::Start) {
            return to(Scripted::Work);
        }
        self.status("working");
        self.setCancel();
        return to(Scripted::Other);
    };

    EXPECT_EQ(step_.main().getLastError(), 2u);

    EXPECT_EQ(step_.runs[Scripted::Work], 1);
    EXPECT_EQ(step_.runs[Scripted::Other], 0);
    EXPECT_EQ(step_.states, (std::vector<std::string>{"Work", "Canceled"}));
    // Cleared on the way into Work and into Canceled.
    EXPECT_EQ(step_.statuses, (std::vector<std::string>{"", "working", ""}));
    // One pause after Start and one after Work; Canceled adds none.
    EXPECT_EQ(step_.pauses, (std::vector<uint32_t>{244, 244}));
    // The last entry is taken because "working" was logged before it.
    EXPECT_EQ(stepLogLines(log_).back(), "2 ScriptedStep 0 Scripted canceled: (172.16.16.0)");
}

TEST_F(StepTest, ARemovedCardWinsOverACancel)
{
    // Both conditions arise in the same run and the handler merely asks for a retry. The result is
    // 1 rather than 2, so the missing card decides the outcome.
    step_.handler = [](ScriptedStep& self, ScriptedStep::Value& current) {
        if (current.state == Scripted::Start) {
            return to(Scripted::Work);
        }
        self.setCancel();
        self.seated = false;
        return current;
    };

    EXPECT_EQ(step_.main().getLastError(), 1u);

    EXPECT_EQ(step_.states, (std::vector<std::string>{"Work", "Error"}));
    // The text leading into Error stays standing.
    EXPECT_EQ(step_.statuses.back(), "Card is not seated, maybe removed(172.16.16.0)");
    EXPECT_EQ(stepLogLines(log_).front(),
              "3 ScriptedStep 0 Card is not seated, maybe removed(172.16.16.0)");
}

TEST_F(StepTest, OnlyTransitionsOutsideErrorAndSuccessClearTheStatus)
{
    // Start to Work clears "starting", while Work to Error leaves "failing" in place. The closing
    // failure text goes to the log only, which is why it is not a fourth status.
    step_.handler = [](ScriptedStep& self, ScriptedStep::Value& current) {
        if (current.state == Scripted::Start) {
            self.status("starting");
            return to(Scripted::Work);
        }
        self.status("failing");
        return to(Scripted::Error);
    };

    EXPECT_EQ(step_.main().getLastError(), 1u);
    EXPECT_EQ(step_.statuses, (std::vector<std::string>{"starting", "", "failing"}));
}

TEST_F(StepTest, SuccessSendsItsTextAndAnswersZero)
{
    // Start goes straight to Success, so this one transition is the whole run, and the success
    // text is sent as a status rather than just logged.
    step_.handler = [](ScriptedStep&, ScriptedStep::Value&) { return to(Scripted::Success); };

    EXPECT_EQ(step_.main().getLastError(), 0u);
    EXPECT_EQ(step_.states, std::vector<std::string>{"Success"});
    EXPECT_EQ(step_.statuses.back(), "Success, step finished.(172.16.16.0)");
}

TEST_F(StepTest, AStatusOfEmptyPartsIsSentButNotLogged)
{
    step_.emptyStatus();
    EXPECT_EQ(step_.statuses, std::vector<std::string>{""});
    EXPECT_TRUE(log_.entries().empty());
}

TEST(StepStateDeathTest, ZeroWaitOrRetriesStopTheProgram)
{
    // Exactly one argument is zero in each call, so the expected message shows which check stopped
    // the program. EXPECT_DEATH runs the statement in a child process and matches its error
    // output.
    EXPECT_DEATH(ScriptedStep::Value(Scripted::Work, 1, 0), "WaitTime must be greater then zero!");
    EXPECT_DEATH(ScriptedStep::Value(Scripted::Work, 0, 1),
                 "RetryCount must be greater then zero!");
}
}  // namespace
