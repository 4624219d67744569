#pragma once

#include "runtime/RecursiveMutex.h"
#include "runtime/String.h"

#include <atomic>

class Response;

// The transport-independent half of one connection: the per-connection state
// that request execution consults and the count of its requests still in
// work. Transports derive from it and write the response.
class ProtocolClient
{
public:
    explicit ProtocolClient(const char* name = nullptr);
    virtual ~ProtocolClient();
    ProtocolClient(const ProtocolClient&) = delete;
    ProtocolClient& operator=(const ProtocolClient&) = delete;

    // Writes the response text to the connection and clears it.
    virtual void sendResponse() = 0;

    // true: one request less is in work (never below 0); false: one more.
    void setRemoveable(bool removable);
    int getPendingCommandCount() const;

    void setResponse(const Response* response);
    const String& getResponse() const { return response; }

    void setLoggedIn(bool loggedIn) { this->loggedIn = loggedIn; }
    bool getLoggedIn() const { return loggedIn; }
    // Switched by SERVICE ShowHidden; child listings for this client only.
    void setShowHidden(bool showHidden) { this->showHidden = showHidden; }
    bool getShowHidden() const { return showHidden; }
    const String& getName() const { return name; }
    unsigned int getInterfaceType() const { return interfaceType; }

protected:
    String response;

private:
    void initName(const char* text);

    // Numbers the clients made without a name; clients are made on several
    // transport threads.
    static std::atomic<int> instanceCounter;

    bool loggedIn;
    String name;
    unsigned int interfaceType;
    bool showHidden;
    mutable RecursiveMutex clientMutex;
    int pendingCommandCount;
};
