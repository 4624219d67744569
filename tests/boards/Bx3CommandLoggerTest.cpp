// Reports of failed board commands: only an answer that is no success of
// its kind is logged, with the signed line as it was sent.
#include "boards/BoardCommand.h"
#include "boards/Bx3CommandGenerator.h"
#include "boards/Bx3CommandLogger.h"
#include "boards/Bx3ResponseParser.h"
#include "objecttree/NodePath.h"
#include "runtime/LogPool.h"
#include "runtime/SystemRoot.h"
#include "support/SyslogCollector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A command that already has its answer when it is built, so the logger can judge it without a
// board. The parser, generator and path are function-local statics: they are created on first use,
// in time for the base class constructor, and they outlive each command that points to them. All
// commands carry the signature 0x12, which the reports show as 0012.
class FinishedCommand : public BoardCommand
{
public:
    FinishedCommand(BX3OperationType operation, const char* name, const char* value,
                    const char* answer)
        : BoardCommand(&parser(), &generator(), 0x12, operation, &path(), String(name),
                       String(value))
    {
        // With a null answer nothing is stored, which leaves the command as one that was never
        // answered.
        if (answer != nullptr) {
            saveRawResponse(String(answer));
        }
    }
    // Nothing is left to process, as the constructor has stored the answer.
    void processCommandResponse() override {}

private:
    static Bx3ResponseParser& parser()
    {
        static Bx3ResponseParser instance;
        return instance;
    }
    static Bx3CommandGenerator& generator()
    {
        static Bx3CommandGenerator instance;
        return instance;
    }
    static NodePath& path()
    {
        static NodePath instance("/MEDIA/VIDEO/I1");
        return instance;
    }
};

TEST(Bx3CommandLoggerTest, OnlyAnAnswerThatIsNoSuccessIsReported)
{
    // The collector has to exist before the first command is logged, or early reports would have
    // nowhere to go.
    SyslogCollector syslog(bxr::SystemRoot::get() + "/dev/log");
    struct Case
    {
        BX3OperationType operation;
        const char* name;
        const char* value;
        // Null: no answer came.
        const char* answer;
        bool reported;
    };
    // Success depends on the kind of command: pr answers a get, pw a set and mO a call, while pE
    // and mE carry an error. The last row must be one that is reported, because the wait after the
    // loop takes its line as the sign that the earlier reports have arrived.
    const Case cases[] = {
        {GET_PROPERTY, "Scrambling", "", "pr /MEDIA/VIDEO/I1.Scrambling=false", false},
        {GET_PROPERTY, "Missing", "", "pE /MEDIA/VIDEO/I1.Missing %E002: Not exists", true},
        {SET_PROPERTY, "HdcpSupport", "true", "pw /MEDIA/VIDEO/I1.HdcpSupport=true", false},
        {SET_PROPERTY, "Scrambling", "true", "pE /MEDIA/VIDEO/I1.Scrambling %E007: Read only",
         true},
        {SET_PROPERTY, "HdcpSupport", "false", nullptr, true},
        {CALL_METHOD, "factoryDefaults", "", "mO /MEDIA/VIDEO/I1:factoryDefaults=", false},
        {CALL_METHOD, "reboot", "", "mE /MEDIA/VIDEO/I1:reboot %E002: Not exists", true},
    };
    for (const Case& c : cases) {
        FinishedCommand command(c.operation, c.name, c.value, c.answer);
        if (c.operation == GET_PROPERTY) {
            Bx3CommandLogger::LogBx3GetExecution("BoardCom", &command, "BX3");
        } else if (c.operation == SET_PROPERTY) {
            Bx3CommandLogger::LogBx3SetExecution("BoardCom", &command, "BX3");
        } else {
            Bx3CommandLogger::LogBx3CallExecution("BoardCom", &command, "BX3");
        }
    }
    // The reports come in order; the last one tells that all have come.
    ASSERT_FALSE(syslog
                     .waitFor("3;BX3;0x00000000;Failed to execute Bx3Command 0012#CALL "
                              "/MEDIA/VIDEO/I1:reboot().")
                     .empty());
    std::vector<std::string> reports;
    for (const std::string& line : syslog.lines()) {
        // A syslog line has other fields in front of the message. Cutting at the fixed text drops
        // them, so the comparison below does not depend on them.
        const std::size_t at = line.find("Failed to execute Bx3Command ");
        if (at != std::string::npos) {
            reports.push_back(line.substr(at));
        }
    }
    // The whole list is compared, so a report for one of the three successful commands would fail
    // the test just as a missing one would. The text follows the kind: a get shows only the
    // property, a set adds the value after an equals sign, and a call puts its argument, empty
    // here, in parentheses.
    EXPECT_EQ(reports,
              (std::vector<std::string>{
                  "Failed to execute Bx3Command 0012#GET /MEDIA/VIDEO/I1.Missing.",
                  "Failed to execute Bx3Command 0012#SET /MEDIA/VIDEO/I1.Scrambling=true.",
                  "Failed to execute Bx3Command 0012#SET /MEDIA/VIDEO/I1.HdcpSupport=false.",
                  "Failed to execute Bx3Command 0012#CALL /MEDIA/VIDEO/I1:reboot().",
              }));
}

}  // namespace
