/*
 * Gives routing tests a working engine of two layers, VIDEO and AUDIO, whose hardware side is
 * replaced by recorders that write into string logs. A test describes operations as text: ops()
 * parses it, with port() turning names into port pointers, run() performs the list under the room
 * lock, and state() prints the crosspoint back as text to compare. The crosspoints live in a
 * process-wide manager and the layers find their configurators through static pointers, so the
 * constructor sets this shared state up and the destructor takes it down for the next test.
 */
#pragma once

#include "OperationText.h"
#include "RecordingPortConfigurator.h"
#include "RecordingRouter.h"
#include "routing/ForwardAudioLayer.h"
#include "routing/PhysicalCrosspoint.h"
#include "routing/PhysicalCrosspointManager.h"
#include "routing/RoomManagementLock.h"
#include "routing/VideoLayer.h"
#include "runtime/LockGuard.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

// Names the cases of a parameterised test by their `name` field.
template <typename Case>
std::string caseName(const ::testing::TestParamInfo<Case>& info)
{
    return info.param.name;
}

// The routing engine as the 16-slot frame builds it (VIDEO 24 x 24, AUDIO
// 88 x 88), each layer with a recording router and a recording configurator
// that write into one log per layer, and a small language for operation
// lists: "Connect I1 O1; DestinationMute O1 on".
class RoutingFixture : public ::testing::Test
{
protected:
    // The engine is built here and not in SetUp(), so the constructor of a derived fixture already
    // finds both layers wired.
    RoutingFixture()
        : videoRouter_(&videoLog_),
          audioRouter_(&audioLog_, 88, 88),
          videoConfigurator_(&videoLog_),
          audioConfigurator_(&audioLog_)
    {
        buildEngine();
    }

    ~RoutingFixture() override
    {
        // These pointers are static and would otherwise outlive the configurators they point to,
        // which are members of this fixture.
        VideoLayer::portConfigInterface = nullptr;
        ForwardAudioLayer::portConfigInterface = nullptr;
        // The flag is static too: a test that leaves it off must not change the next one.
        PhysicalCrosspointOperation::update = true;
        // The destructor body runs before the members are destroyed, so the routers still exist
        // while the manager goes down.
        PhysicalCrosspointManager::destroyInstance();
    }

    // The two layers with empty crosspoints, as at every start.
    void buildEngine()
    {
        // A second call within a test wires up the same recorders again and does not clear the
        // logs.
        PhysicalCrosspointManager* manager = PhysicalCrosspointManager::getInstance();
        manager->setPortNumbers(LAYER_VIDEO, 24, 24);
        manager->setPortNumbers(LAYER_AUDIO, 88, 88);
        manager->initLayer(LAYER_VIDEO);
        manager->initLayer(LAYER_AUDIO);
        videoLayer()->setRouter(&videoRouter_);
        audioLayer()->setRouter(&audioRouter_);
        VideoLayer::portConfigInterface = &videoConfigurator_;
        ForwardAudioLayer::portConfigInterface = &audioConfigurator_;
    }

    static PhysicalCrosspoint* video()
    {
        return PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(LAYER_VIDEO);
    }
    static PhysicalCrosspoint* audio()
    {
        return PhysicalCrosspointManager::getInstance()->getPhysicalCrosspoint(LAYER_AUDIO);
    }
    static HighSpeedLayer* videoLayer()
    {
        // The cast is unchecked: it relies on the layer behind this crosspoint really being a
        // HighSpeedLayer.
        return static_cast<HighSpeedLayer*>(video()->getLayer());
    }
    static HighSpeedLayer* audioLayer()
    {
        return static_cast<HighSpeedLayer*>(audio()->getLayer());
    }

    // "I3", "O12"; "-" for none.
    static PhysicalPort* port(const std::string& id, PhysicalCrosspoint* crosspoint = video())
    {
        // The length test also catches an empty text, which ops() passes on when an item names no
        // port.
        if (id == "-" || id.size() < 2) {
            return nullptr;
        }
        const PortType type = id[0] == 'I' ? PORT_INPUT : id[0] == 'V' ? PORT_VCP : PORT_OUTPUT;
        return crosspoint->getPhysicalPort(type, static_cast<uint16_t>(std::stoi(id.substr(1))), 0);
    }

    // Items separated by ";": a kind, port 1, then port 2 or "on"/"off".
    static PhysicalCrosspoint::OperationList ops(const std::string& text,
                                                 PhysicalCrosspoint* crosspoint = video())
    {
        // The table is indexed by the enum value, so it needs an entry for each number up to and
        // including Invalid_Value.
        const char* const* kinds = operationKindNames();
        PhysicalCrosspoint::OperationList list;
        std::stringstream items(text);
        std::string item;
        while (std::getline(items, item, ';')) {
            std::stringstream words(item);
            std::string kind, first, second;
            if (!(words >> kind)) {
                continue;
            }
            words >> first >> second;
            PhysicalCrosspointOperation operation;
            // A word that matches no entry leaves the kind the operation was constructed with.
            for (unsigned k = 0; k <= Invalid_Value; ++k) {
                if (kind == kinds[k]) {
                    operation.kind = static_cast<PcpOperation>(k);
                }
            }
            operation.port1 = port(first, crosspoint);
            // "DestinationMute O1 on" fills port1 and value, "Connect I1 O1" fills port1 and
            // port2, and "DisconnectAllSrc O1" leaves value and port2 as constructed.
            if (second == "on" || second == "off") {
                operation.value = second == "on";
            } else if (!second.empty()) {
                operation.port2 = port(second, crosspoint);
            }
            list.push_back(operation);
        }
        return list;
    }

    // Performs a list; returns every operation's result, the returned code last.
    static std::vector<unsigned> run(const std::string& text,
                                     PhysicalCrosspoint* crosspoint = video())
    {
        // The results are read back from this same list after the call, so it is kept in a
        // variable. Parsing is done before the lock is taken.
        PhysicalCrosspoint::OperationList list = ops(text, crosspoint);
        // As a room's command does.
        LockGuard guard(roommgm_lock);
        const Bx3ErrorCodes_t returned = crosspoint->performCommands(list);
        std::vector<unsigned> results;
        for (const PhysicalCrosspointOperation& operation : list) {
            results.push_back(operation.result);
        }
        results.push_back(returned);
        return results;
    }

    // Every connection ("O1<I3") and every flag ("O3:md", "I1:ms", "ld",
    // "ls"), outputs first, each in number order.
    static std::string state(PhysicalCrosspoint* crosspoint = video())
    {
        std::string text;
        // Puts a blank between items but none in front, so an empty crosspoint gives an empty
        // text.
        auto add = [&text](const std::string& item) { text += (text.empty() ? "" : " ") + item; };
        for (unsigned phyIo = 0; phyIo < PhysicalCrosspoint::maxPhyIoPort; ++phyIo) {
            const PhysicalPort* p = crosspoint->getPhysicalPort(static_cast<uint16_t>(phyIo));
            if (p == nullptr) {
                continue;
            }
            // A port with two sources gives two items, such as "O1<I1 O1<I3".
            for (const PhysicalPort* source : crosspoint->getSourcesConnectedToPort(p)) {
                add(std::string(p->getPortId()) + "<" + source->getPortId());
            }
            const struct
            {
                bool set;
                const char* flag;
            } flags[] = {{p->isMuted(ROLE_DESTINATION), "md"},
                         {p->isMuted(ROLE_SOURCE), "ms"},
                         {p->isLocked(ROLE_DESTINATION), "ld"},
                         {p->isLocked(ROLE_SOURCE), "ls"}};
            // The flags follow the connections of the same port: O2 fed by I1 and locked as a
            // destination prints "O2<I1 O2:ld".
            for (const auto& f : flags) {
                if (f.set) {
                    add(std::string(p->getPortId()) + ":" + f.flag);
                }
            }
        }
        return text;
    }

    // The recorders are given pointers to the logs, so the logs are declared first: they are
    // constructed before the recorders and destroyed after them.
    std::vector<std::string> videoLog_;
    std::vector<std::string> audioLog_;
    RecordingRouter videoRouter_;
    RecordingRouter audioRouter_;
    RecordingPortConfigurator videoConfigurator_;
    RecordingPortConfigurator audioConfigurator_;
};
