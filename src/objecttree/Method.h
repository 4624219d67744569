#pragma once

#include "runtime/Bx3ErrorCodes.h"

#include <atomic>
#include <memory>

class ArgumentList;
class Bx3Node;

// A named operation of a node, invoked by CALL: it takes the split argument
// texts and writes its result text into the caller's buffer of size bytes.
// A method declares one exact argument count.
class Method : public std::enable_shared_from_this<Method>
{
public:
    explicit Method(const char* name);
    virtual ~Method();
    Method(const Method&) = delete;
    Method& operator=(const Method&) = delete;

    virtual const char* getName() const;
    virtual unsigned int getArgumentCount() const = 0;
    // Never null.
    virtual const char* getManual() const = 0;
    // Must stay within size bytes of result, terminator included.
    [[nodiscard]] virtual Bx3ErrorCodes_t call(ArgumentList* arguments, char* result,
                                               unsigned int size) = 0;

    void setParentNode(Bx3Node* node) { parent_.store(node); }
    Bx3Node* getParentNode() const { return parent_.load(); }
    // Works for methods the node only refers to as well.
    std::shared_ptr<Method> getSharedPointer();

private:
    std::unique_ptr<char[]> name_;
    std::atomic<Bx3Node*> parent_;
};
