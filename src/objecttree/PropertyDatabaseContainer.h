#pragma once

#include "objecttree/Bx3Node.h"
#include "objecttree/NodePath.h"
#include "objecttree/PropertyDatabaseModel.h"
#include "objecttree/PropertyLoadSaveInteface.h"
#include "runtime/Bx3ErrorCodes.h"
#include "runtime/LockCheck.h"
#include "runtime/LockGuard.h"
#include "runtime/Log.h"
#include "runtime/String.h"

#include <atomic>
#include <cstring>
#include <string>
#include <utility>

// A property T whose value lives in the `props` table under its node's full
// path and its own name. Every change is stored before it is announced.
//
// Memory and database never disagree: when storing a change fails, the value
// goes back to the text last stored (or loaded), nothing is announced, and a
// protocol SET answers "Internal error". Only a property that hangs on no
// node yet keeps its new value, as there is no row it could disagree with.
//
// No lock of its own: the value is guarded by the property lock, which is
// held from the change through the store; the rows by the model's locks.
// The property lock comes before the connection lock: code that sets
// properties inside a transaction takes their locks before it begins, and
// makes them before it too (a constructor may take the lock).
template <typename T>
class PropertyDatabaseContainer : public T, public PropertyLoadSaveInteface
{
public:
    // Stored texts are at most this size minus one characters.
    static constexpr unsigned int kStoredTextSize = 2048;

    template <typename... Args>
    explicit PropertyDatabaseContainer(Args&&... args) : T(std::forward<Args>(args)...)
    {
        assertLockOrder();
        rememberStored();
    }
    ~PropertyDatabaseContainer() override = default;

    // 0 when the node row is known or could be found or made. The id is
    // kept for the life of the object.
    int checkAndUpdateParentNodeId()
    {
        if (nodeId_.load() != 0) {
            return 0;
        }
        Bx3Node* parent = this->getParentNode();
        if (parent == nullptr) {
            return -1;
        }
        const String path = parent->getPath().getFullPath();
        nodeId_.store(PropertyDatabaseModel::getInstance()->getNodeId(path.data()));
        return nodeId_.load() != 0 ? 0 : -1;
    }

    // An owner that has just read the row of the property's node (the first
    // row of its full path) hands its id over, which spares the lookup by
    // path. An id already known stays.
    void useNodeRow(unsigned int nodeId)
    {
        unsigned int unknown = 0;
        nodeId_.compare_exchange_strong(unknown, nodeId);
    }

    // 0 (or T's refusal of the stored text), 2 no stored value, 10 no node
    // row or a database failure. A value that the text changes is announced;
    // it is stored again only when T writes it as another text.
    int load() override
    {
        if (checkAndUpdateParentNodeId() != 0) {
            return BX3_INTERNAL_ERROR;
        }
        char text[kStoredTextSize];
        const int found = PropertyDatabaseModel::getInstance()->getValue(
            nodeId_.load(), this->getName(), text, kStoredTextSize);
        if (found == 0) {
            return BX3_NOT_EXISTS;
        }
        if (found != 1) {
            return BX3_INTERNAL_ERROR;
        }
        assertLockOrder();
        LockGuard guard(this->getLock());
        saveFailed_ = false;
        // T's own conversion: a changed value is announced, and written
        // back only when its text differs from the one just read.
        loadedText_ = text;
        const Bx3ErrorCodes_t result = T::readValueFromString(text, kStoredTextSize);
        loadedText_ = nullptr;
        if (saveFailed_) {
            saveFailed_ = false;
            return BX3_INTERNAL_ERROR;
        }
        if (result == BX3_OK) {
            rememberStored();
        }
        return static_cast<int>(result);
    }

    // 0, T's refusal to write its text, or 10; a failure is logged as a
    // change's is, so an owner that stores a default need not.
    int save() override
    {
        char text[kStoredTextSize];
        const int result = store(text);
        if (result != BX3_OK) {
            logFailedSave(result);
        }
        return result;
    }

    // 0 or 10; the row goes, the value in memory stays.
    int remove() override
    {
        if (checkAndUpdateParentNodeId() != 0) {
            return BX3_INTERNAL_ERROR;
        }
        return PropertyDatabaseModel::getInstance()->removeProperty(nodeId_.load(),
                                                                    this->getName()) < 0
                   ? BX3_INTERNAL_ERROR
                   : BX3_OK;
    }

    int loadWithNotFoundDontCare()
    {
        const int result = load();
        return result == BX3_NOT_EXISTS ? static_cast<int>(BX3_OK) : result;
    }

    // The change hook of the typed setters, also called by owners to store
    // and announce the value as it is.
    void requestUpdate() override
    {
        assertLockOrder();
        LockGuard guard(this->getLock());
        if (restoring_) {
            return;  // putting the stored value back: nothing to store or announce
        }
        char text[kStoredTextSize];
        const int result = store(text);
        if (result == BX3_OK) {
            stored_ = text;
            T::requestUpdate();
            return;
        }
        logFailedSave(result);
        Bx3Node* parent = this->getParentNode();
        if (parent == nullptr) {
            stored_ = text;
            T::requestUpdate();
            return;
        }
        saveFailed_ = true;
        restoring_ = true;
        // A text T wrote or accepted before: taken back as it was.
        (void)T::readValueFromString(stored_.c_str(), kStoredTextSize);
        restoring_ = false;
    }

    // A SET whose value could not be stored is refused.
    [[nodiscard]] Bx3ErrorCodes_t readValueFromString(const char* text,
                                                      unsigned int length) override
    {
        assertLockOrder();
        LockGuard guard(this->getLock());
        saveFailed_ = false;
        const Bx3ErrorCodes_t result = T::readValueFromString(text, length);
        if (saveFailed_) {
            saveFailed_ = false;
            return BX3_INTERNAL_ERROR;
        }
        return result;
    }

protected:
    // A typed setter whose value could not be stored answers so, like a SET.
    [[nodiscard]] Bx3ErrorCodes_t commitChange() override
    {
        assertLockOrder();
        LockGuard guard(this->getLock());
        const bool earlier = saveFailed_;
        saveFailed_ = false;
        requestUpdate();
        const bool failed = saveFailed_;
        // An enclosing SET still hears of it.
        saveFailed_ = earlier || failed;
        return failed ? BX3_INTERNAL_ERROR : BX3_OK;
    }

private:
    int store(char* text)
    {
        if (checkAndUpdateParentNodeId() != 0) {
            return BX3_INTERNAL_ERROR;
        }
        // Held across conversion and write, so an older text never lands
        // after a newer one.
        assertLockOrder();
        LockGuard guard(this->getLock());
        const Bx3ErrorCodes_t written = T::writeValueToString(text, kStoredTextSize);
        if (written != BX3_OK) {
            return static_cast<int>(written);
        }
        if (loadedText_ != nullptr && std::strcmp(text, loadedText_) == 0) {
            return BX3_OK;  // the row holds this text already
        }
        return PropertyDatabaseModel::getInstance()->setValue(nodeId_.load(), this->getName(),
                                                              text) < 0
                   ? BX3_INTERNAL_ERROR
                   : BX3_OK;
    }

    void logFailedSave(int result)
    {
        Bx3Node* parent = this->getParentNode();
        const String path =
            parent != nullptr ? parent->getPath().getFullPath() : String("INVALID_NODE_PATH");
        PropertyDatabaseModel::getLog()->log(Log::Error, "DB", static_cast<unsigned int>(result),
                                             "Failed to save property to database: %s %d %s",
                                             path.data(), static_cast<int>(nodeId_.load()),
                                             this->getName());
    }

    // Where this thread is about to take the property lock first.
    void assertLockOrder() const
    {
        if (LockCheck::isEnabled() && !this->getLock().isHeldByCurrentThread()) {
            LockCheck::assertNotHeld(Database::HeldConnectionLocks(),
                                     "a database connection lock, before a property's lock");
        }
    }

    void rememberStored()
    {
        char text[kStoredTextSize];
        if (T::writeValueToString(text, kStoredTextSize) == BX3_OK) {
            stored_ = text;
        }
    }

    std::atomic<unsigned int> nodeId_{0};
    // The text the database holds (or the first value, before anything was
    // stored): what a failed save puts back. Guarded by the property lock.
    std::string stored_;
    bool restoring_ = false;
    bool saveFailed_ = false;
    // During a load, the text the row holds. Guarded by the property lock.
    const char* loadedText_ = nullptr;
};
