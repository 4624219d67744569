#pragma once

#include "runtime/Epoll.h"
#include "runtime/Mutex.h"
#include "runtime/Thread.h"

#include <map>

class Board;
class Log;
class TcpStream;

// The one thread ("BoardCommunication") that reads every connected board:
// each chunk a board sends goes to the board's response buffer, and a
// stream that hangs up, fails or ends goes back to its board as a
// disconnection. Boards join when their connection opens and leave when it
// closes or they are reset.
//
// The queue and the epoll registrations are changed from several threads
// (the board manager, the command processor, this one) under one mutex,
// which is never held while a board is called.
class BoardCommunication : public Thread
{
public:
    static constexpr int kWaitMs = 100;
    // One read call per ready stream, so a busy board cannot hold the loop.
    static constexpr unsigned int kReadSize = 1023;

    BoardCommunication();
    ~BoardCommunication() override;

    void addBoard(Board* board);
    void removeBoard(Board* board);
    bool isBoardInQueue(const Board* board) const;

protected:
    void main() override;

private:
    // The board whose stream that is, or null.
    Board* findBoard(TcpStream* stream) const;
    // False when the stream is to be treated as disconnected.
    [[nodiscard]] bool dataStep(TcpStream* stream);
    void disconnectStep(TcpStream* stream);

    mutable Mutex queueMutex_{LockPlace::linkReaderQueue};
    std::map<TcpStream*, Board*> queue_;
    Epoll epoll_;
    Log* log_;
};
