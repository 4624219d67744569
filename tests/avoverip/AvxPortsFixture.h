#pragma once

// The AVX port manager as the daemon builds it (API client, device manager,
// manager) over a real websocket to the stand-in server, which holds the
// chips of an extender board in OB3: chip 02000003000n streams to receiver
// 02000003010n.
#include "ServerFixture.h"
#include "avoverip/AvxPortManager.h"
#include "avoverip/Client.h"
#include "avoverip/DeviceManager.h"
#include "support/WaitUntil.h"

#include <atomic>
#include <memory>
#include <string>

class AvxPortsFixture : public ServerFixture
{
protected:
    static constexpr unsigned int kSlot = 3;

    static bxr::blueriver::DeviceId chip(int n)
    {
        return bxr::blueriver::DeviceId("02000003000" + std::to_string(n));
    }
    static bxr::blueriver::DeviceId receiver(int n)
    {
        return bxr::blueriver::DeviceId("02000003010" + std::to_string(n));
    }
    static std::string pulled(const bxr::blueriver::DeviceId& id)
    {
        return "avx rx get " + id.toString() + " settings";
    }

    void SetUp() override
    {
        ServerFixture::SetUp();
        server_.addExtenderChips(kSlot);
        // Connected only once everything listens, and the test starts after
        // the manager heard of it: its pulls at a connect are not the test's.
        ASSERT_TRUE(server_.setRefusing(true));
        inside([&] { client_ = std::make_unique<bxr::blueriver::Client>(url()); });
        devices_ = std::make_unique<bxr::blueriver::DeviceManager>(client_.get());
        manager_ = std::make_unique<bxr::blueriver::AvxPortManager>(client_.get(), devices_.get());
        client_->connectionDelegate.addDelegate<AvxPortsFixture, &AvxPortsFixture::connected>(this);
        ASSERT_TRUE(server_.setRefusing(false));
        ASSERT_TRUE(waitUntil([&] { return connections_.load() > 0; }));
    }
    void TearDown() override
    {
        if (client_) {
            client_->connectionDelegate
                .removeDelegate<AvxPortsFixture, &AvxPortsFixture::connected>(this);
        }
        manager_.reset();
        devices_.reset();
        client_.reset();
        ServerFixture::TearDown();
    }
    // Watched, and once its settings and its peer's are in.
    std::shared_ptr<bxr::blueriver::AvxPort> settled(int n)
    {
        std::shared_ptr<bxr::blueriver::AvxPort> port = manager_->watchAvxPort(chip(n));
        EXPECT_TRUE(port);
        EXPECT_TRUE(port && waitUntil([&] { return port->remoteConnected.get(); }));
        return port;
    }

    void connected(bool up)
    {
        if (up) {
            ++connections_;
        }
    }

    std::atomic<int> connections_{0};
    std::unique_ptr<bxr::blueriver::Client> client_;
    std::unique_ptr<bxr::blueriver::DeviceManager> devices_;
    std::unique_ptr<bxr::blueriver::AvxPortManager> manager_;
};
