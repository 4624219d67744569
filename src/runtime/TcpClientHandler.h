#pragma once

class TcpStream;

// One accepted connection of a TcpServerThread; owns its stream. Runs on
// the server thread, which serves every client: no operation may block.
class TcpClientHandler
{
public:
    explicit TcpClientHandler(TcpStream* stream);
    virtual ~TcpClientHandler();
    TcpClientHandler(const TcpClientHandler&) = delete;
    TcpClientHandler& operator=(const TcpClientHandler&) = delete;

    // Asked by the periodic pass; the base: the connection hung up and is
    // closed.
    virtual bool isRemovable();
    // The stream holds data.
    virtual void processIncomingData() = 0;
    // Once per server pass, with or without data.
    virtual void handler() = 0;
    // The server ends: the last chance to tell the peer so.
    virtual void serverStopping() {}

    TcpStream* getStream() const { return stream_; }

    // The server thread found the stream readable without data: the peer
    // closed or the connection broke, and the stream is watched no more.
    // Until then a closed connection still shows as readable, so the
    // periodic pass need not ask the socket about any other.
    void noteHangUp() { hungUp_ = true; }
    bool hasHungUp() const { return hungUp_; }

private:
    TcpStream* stream_;
    bool hungUp_ = false;
};
