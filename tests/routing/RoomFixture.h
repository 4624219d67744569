#pragma once

#include "RecordingRoom.h"
#include "RecordingXpPropertyUpdate.h"
#include "RoutingFixture.h"

#include <string>
#include <vector>

// The router room's view of the VIDEO layer as the tests use it: eight
// inputs and four outputs, each logical port on the physical port of its
// number, with a recording XP node that recomputes the texts it is told to.
// Commands are written as "sw I1:O1", "muteDst O2", "preset <sources>|<destinations>".
class RoomFixture : public RoutingFixture
{
protected:
    using Log = std::vector<std::string>;

    RoomFixture() : room_("ROUTER", video())
    {
        receiver_.room = &room_;
        room_.setXpPropertyUpdateInterface(&receiver_);
        EXPECT_EQ(room_.setAssignment(PORT_INPUT, "I1;I2;I3;I4;I5;I6;I7;I8"), BX3_OK);
        EXPECT_EQ(room_.setAssignment(PORT_OUTPUT, "O1;O2;O3;O4"), BX3_OK);
        clearLogs();
    }

    // The verb, one space, then the argument exactly as a controller sends it.
    Bx3ErrorCodes_t command(const std::string& line)
    {
        using Room = LogicalCrosspoint;
        using Text = const std::string&;
        static const struct
        {
            const char* verb;
            Bx3ErrorCodes_t (*call)(Room&, Text);
        } verbs[] = {
            {"sw", [](Room& r, Text a) { return r.sw(a.c_str()); }},
            {"swAll", [](Room& r, Text a) { return r.swAll(a.c_str()); }},
            {"swMulti", [](Room& r, Text a) { return r.swMulti(a.c_str(), true); }},
            {"connect", [](Room& r, Text a) { return r.connect(a.c_str()); }},
            {"muteSrc", [](Room& r, Text a) { return r.setSourceMute(a.c_str(), true); }},
            {"unmuteSrc", [](Room& r, Text a) { return r.setSourceMute(a.c_str(), false); }},
            {"muteDst", [](Room& r, Text a) { return r.setDestinationMute(a.c_str(), true); }},
            {"unmuteDst", [](Room& r, Text a) { return r.setDestinationMute(a.c_str(), false); }},
            {"lockSrc", [](Room& r, Text a) { return r.setSourceLock(a.c_str(), true); }},
            {"unlockSrc", [](Room& r, Text a) { return r.setSourceLock(a.c_str(), false); }},
            {"lockDst", [](Room& r, Text a) { return r.setDestinationLock(a.c_str(), true); }},
            {"unlockDst", [](Room& r, Text a) { return r.setDestinationLock(a.c_str(), false); }},
            {"preset",
             [](Room& r, Text a) {
                 return r.setPreset(listBefore(a).c_str(), listAfter(a).c_str(), true);
             }},
            {"salvo",
             [](Room& r, Text a) {
                 return r.setSalvo(listBefore(a).c_str(), listAfter(a).c_str());
             }},
        };
        const std::size_t space = line.find(' ');
        const std::string verb = line.substr(0, space);
        const std::string argument = space == std::string::npos ? "" : line.substr(space + 1);
        for (const auto& v : verbs) {
            if (verb == v.verb) {
                return v.call(room_, argument);
            }
        }
        ADD_FAILURE() << "no such command: " << line;
        return BX3_INTERNAL_ERROR;
    }

    // The two lists of a recall, "<sources>|<destinations>".
    static std::string listBefore(const std::string& text)
    {
        return text.substr(0, text.find('|'));
    }
    static std::string listAfter(const std::string& text)
    {
        const std::size_t bar = text.find('|');
        return bar == std::string::npos ? "" : text.substr(bar + 1);
    }

    // What the hardware router of VIDEO saw, without the configurator.
    Log routerLog() const
    {
        Log calls;
        for (const std::string& entry : videoLog_) {
            if (entry.compare(0, 13, "setPortConfig") != 0) {
                calls.push_back(entry);
            }
        }
        return calls;
    }

    void clearLogs()
    {
        videoLog_.clear();
        receiver_.log.clear();
        room_.log.clear();
        room_.queues.clear();
    }

    RecordingXpPropertyUpdate receiver_;
    RecordingRoom room_;
};
