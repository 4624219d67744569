#pragma once

#include "runtime/Bx3ErrorCodes.h"
#include "runtime/LockGuard.h"
#include "runtime/RecursiveMutex.h"

#include <atomic>
#include <list>
#include <memory>
#include <string>

class Bx3Node;
class SymlinkProperty;

// A named value of a node as the BX3 protocol sees it. Subclasses hold the
// value and its text form; this base holds what every property shares and
// the change path that reaches the node, its subscribers and the mirrors.
//
// The property lock guards the value and is held across the whole change
// path, so the notifications of one property come out in the order of its
// changes. Lock order: node, then property, then the notification generator.
class Property : public std::enable_shared_from_this<Property>
{
public:
    // The buffer the tree hands to writeValueToString when the value itself
    // does not ask for more (getValueTextSize).
    static constexpr unsigned int kValueTextSize = 2048;

    // A property whose lock stands in one of the lock orders gives it its
    // place there.
    explicit Property(const char* name, LockPlace lockPlace = LockPlace::none);
    // Neither detaches from the node nor from mirrors: both let go first.
    virtual ~Property();
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    virtual void setParent(Bx3Node* parent);
    virtual void setReadOnly(bool readOnly);
    virtual void addSymlink(SymlinkProperty* mirror);
    virtual void removeSymlink(SymlinkProperty* mirror);
    virtual bool isReadOnly() const;
    virtual bool isVirtual() const;
    // Never null.
    virtual const char* getManual() const;
    // Tells the node (CHG when open, the node's mirrors), then the mirrors
    // of this property, in registration order.
    virtual void requestUpdate();
    virtual void handleParentOpened();
    virtual void handleParentClosed();
    // text is zero-terminated; length is the size of the buffer holding it.
    [[nodiscard]] virtual Bx3ErrorCodes_t readValueFromString(const char* text,
                                                              unsigned int length) = 0;
    // Writes the text form, zero-terminated within size.
    [[nodiscard]] virtual Bx3ErrorCodes_t writeValueToString(char* buffer, unsigned int size) = 0;
    virtual bool filterForbiddenCharacters() const;

    // Room writeValueToString needs for the current value, terminator
    // included. Values that can outgrow kValueTextSize (binary data, long
    // lists) say so here, so that readers size their buffer from the value.
    virtual unsigned int getValueTextSize();
    // The value's text form, however long; the result of writeValueToString.
    [[nodiscard]] virtual Bx3ErrorCodes_t getValueText(std::string& text);
    // The value a notice of a change carries, read on the changing thread: by
    // default getValueText. A property whose reads go elsewhere (a board)
    // answers from what the change brought, without a round trip.
    [[nodiscard]] virtual Bx3ErrorCodes_t getNoticeValueText(std::string& text);

    // Kept by pointer: the text must outlive the property (a literal).
    void setManual(const char* text) { manual_ = text; }
    const char* getName() const { return name_.get(); }
    Bx3Node* getParentNode() const { return parent_.load(); }
    // Works for properties the node only refers to as well.
    std::shared_ptr<Property> getSharedPointer();
    // Test-and-clear of "changed since the last call".
    bool hasChanged() { return changed_.exchange(false); }
    // Guards the value; the node asserts that a change it hears of holds it.
    RecursiveMutex& getLock() const { return lock_; }

protected:
    // The value paths of the scalar forms, whose value is one copyable
    // member: read under the lock; changed and announced only when the new
    // value differs.
    template <typename T>
    [[nodiscard]] Bx3ErrorCodes_t copyValue(const T& stored, T* value) const
    {
        if (value == nullptr) {
            return BX3_INTERNAL_ERROR;
        }
        LockGuard guard(getLock());
        *value = stored;
        return BX3_OK;
    }
    template <typename T>
    [[nodiscard]] Bx3ErrorCodes_t changeValue(T& stored, const T& value)
    {
        LockGuard guard(getLock());
        if (value == stored) {
            return BX3_OK;
        }
        stored = value;
        return commitChange();
    }
    // Announces a change just made under the lock. A property whose changes
    // are stored answers whether the store kept it; if not, the change is
    // already undone.
    [[nodiscard]] virtual Bx3ErrorCodes_t commitChange();

private:
    mutable RecursiveMutex lock_;
    std::atomic<Bx3Node*> parent_;
    std::unique_ptr<char[]> name_;
    // A read-only symlink node may set it while requests read it.
    std::atomic<bool> readOnly_;
    const char* manual_;
    std::atomic<bool> changed_;
    // Not owning: each mirror registers and unregisters itself.
    std::list<SymlinkProperty*> mirrors_;
};
