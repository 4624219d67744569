#pragma once

#include <atomic>

class EventFile;
class TcpStream;

// One accepted connection of a TcpServerThread; owns its stream. Runs on
// the server thread, which serves every client: no operation may block.
class TcpClientHandler
{
public:
    // What a read of the stream found.
    enum class Input {
        Taken,   // bytes, or none this time
        Closed,  // the peer has closed its side: nothing more will arrive
        Lost,    // the connection broke (a reset): nothing more goes either way
    };

    explicit TcpClientHandler(TcpStream* stream);
    virtual ~TcpClientHandler();
    TcpClientHandler(const TcpClientHandler&) = delete;
    TcpClientHandler& operator=(const TcpClientHandler&) = delete;

    // Asked by the periodic pass; the base: the connection hung up and is
    // closed.
    virtual bool isRemovable();
    // The stream is readable: one read, whose end it tells.
    virtual Input processIncomingData() = 0;
    // Once per server pass, with or without data.
    virtual void handler() = 0;
    // The server ends: the last chance to tell the peer so.
    virtual void serverStopping() {}
    // The connection broke after the peer had closed its side, or with a
    // read: the peer is gone, and what it asked for is asked of nobody.
    virtual void connectionLost() {}
    // Asked after the stream's data was handled: false and the server stops
    // reading the stream (what the peer sends waits in the kernel) until a
    // pass finds it true again. A handler that says false calls
    // resumeInput() once it may say true, so that a pass comes.
    virtual bool wantsInput() { return true; }

    TcpStream* getStream() const { return stream_; }

    // The peer closed its side or the connection broke, and the stream is
    // watched for its end only. Until then a closed connection still shows
    // as readable, so the periodic pass need not ask the socket about any
    // other. Set on the server thread; a writer asks it on its own.
    void noteHangUp() { hungUp_.store(true); }
    bool hasHungUp() const { return hungUp_.load(); }

    // Kept by the client list on the server thread: the stream is not
    // watched while the handler wants no input.
    void setInputPaused(bool paused) { inputPaused_ = paused; }
    bool isInputPaused() const { return inputPaused_; }
    // The server thread's wake-up, given by the client list; it outlives
    // the handler.
    void setServerWakeUp(EventFile* wakeUp) { serverWakeUp_ = wakeUp; }

protected:
    // Any thread: ends the server's current wait, so that its next pass
    // asks wantsInput() again.
    void resumeInput();
    // One read of at most size bytes into buffer: count gets what read(2)
    // returned, the result how it ended. A size of 0 reads nothing.
    Input readStream(char* buffer, unsigned int size, int* count);

private:
    TcpStream* stream_;
    EventFile* serverWakeUp_ = nullptr;
    std::atomic<bool> hungUp_{false};
    bool inputPaused_ = false;
};
