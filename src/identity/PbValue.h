#pragma once

#include <google/protobuf/arena.h>

namespace PbUid2 {

// What every value class of this namespace is: its interface, an arena of
// its own and the message it works on.
//
// An owning value (default or copy constructor) keeps its message in its
// arena, so the message and all its parts go in one step with the value. A
// wrapping value (constructor from a message pointer) edits a message owned
// elsewhere and never frees it; its arena stays empty. A version value may
// wrap no message at all: it then reads the schema's defaults and ignores
// every change.
template <class Interface, class Message>
class PbValue : public Interface
{
public:
    ~PbValue() override = default;

    bool holdsMessage() const { return message_ != nullptr; }

protected:
    PbValue() : message_(google::protobuf::Arena::CreateMessage<Message>(&arena_)) {}
    explicit PbValue(Message* wrapped) : message_(wrapped) {}
    // An arena is never copied: the copy owns a fresh one with a copy of the
    // message in it (and, like its source, no message when it has none).
    PbValue(const PbValue& other) : Interface(other), message_(nullptr)
    {
        if (other.message_ != nullptr) {
            message_ = google::protobuf::Arena::CreateMessage<Message>(&arena_);
            message_->CopyFrom(*other.message_);
        }
    }
    PbValue& operator=(const PbValue&) = delete;

    // The target keeps its own message, so assigning into a wrapping value
    // writes through into the borrowed one; without both messages nothing
    // happens.
    void copyFrom(const PbValue& other)
    {
        if (message_ != nullptr && other.message_ != nullptr) {
            message_->CopyFrom(*other.message_);
        }
    }

    // Without a message, reads see the type's default instance.
    const Message& read() const
    {
        return message_ != nullptr ? *message_ : Message::default_instance();
    }
    // Null when the value holds no message.
    Message* message() const { return message_; }

private:
    google::protobuf::Arena arena_;
    Message* message_;
};

}  // namespace PbUid2
