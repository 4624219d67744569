#pragma once

class String;

// What a command buffer sees of its client: the receiver of every complete
// command it cuts from the received bytes.
class CommandHandlerInterface
{
public:
    virtual ~CommandHandlerInterface() = default;

    virtual void handleCommand(const String& command) = 0;
};
