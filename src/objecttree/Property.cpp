#include "objecttree/Property.h"

#include "objecttree/CallerOwned.h"

#include "objecttree/Bx3Node.h"
#include "objecttree/SymlinkProperty.h"
#include "runtime/LockGuard.h"
#include "runtime/TextFunctions.h"

#include <cstring>
#include <vector>

Property::Property(const char* name, LockPlace lockPlace)
    : lock_(lockPlace),
      parent_(nullptr),
      name_(strdupUsingNew(name != nullptr ? name : "")),
      readOnly_(false),
      manual_(nullptr),
      changed_(false)
{}

Property::~Property() = default;

void Property::setParent(Bx3Node* parent)
{
    parent_.store(parent);
}

void Property::setReadOnly(bool readOnly)
{
    readOnly_ = readOnly;
}

void Property::addSymlink(SymlinkProperty* mirror)
{
    LockGuard guard(lock_);
    mirrors_.push_back(mirror);
}

void Property::removeSymlink(SymlinkProperty* mirror)
{
    LockGuard guard(lock_);
    mirrors_.remove(mirror);
}

bool Property::isReadOnly() const
{
    return readOnly_;
}

bool Property::isVirtual() const
{
    return false;
}

const char* Property::getManual() const
{
    return manual_ != nullptr ? manual_ : "";
}

void Property::requestUpdate()
{
    // Setters already hold the lock; owners that announce a value directly
    // take it here, so the mirror list cannot change under the walk.
    LockGuard guard(lock_);
    Bx3Node* parent = parent_.load();
    if (parent != nullptr) {
        parent->requestUpdate(this);
    }
    for (SymlinkProperty* mirror : mirrors_) {
        mirror->requestUpdate();
    }
    changed_ = true;
}

Bx3ErrorCodes_t Property::commitChange()
{
    requestUpdate();
    return BX3_OK;
}

void Property::handleParentOpened() {}

void Property::handleParentClosed() {}

bool Property::filterForbiddenCharacters() const
{
    return false;
}

unsigned int Property::getValueTextSize()
{
    return kValueTextSize;
}

namespace {
// Every GET reads a value through a buffer of the property's text size: the
// thread keeps one, all zero between uses, instead of a zero-filled block
// from the heap each time. A value read while another is being read (a
// property whose text reads another's) gets a block of its own, and so does
// one larger than the thread keeps.
constexpr unsigned int kKeptValueTextSize = 16384;
struct ValueTextBuffer
{
    std::vector<char> bytes;
    bool inUse = false;
};
thread_local ValueTextBuffer tValueText;
}  // namespace

Bx3ErrorCodes_t Property::getValueText(std::string& text)
{
    LockGuard guard(lock_);
    unsigned int size = getValueTextSize();
    if (size == 0) {
        size = 1;
    }
    if (tValueText.inUse || size > kKeptValueTextSize) {
        std::vector<char> buffer(size, '\0');
        Bx3ErrorCodes_t result = writeValueToString(buffer.data(), size);
        text.assign(buffer.data(), strnlen(buffer.data(), size));
        return result;
    }
    std::vector<char>& buffer = tValueText.bytes;
    if (buffer.size() < size) {
        buffer.assign(size, '\0');
    }
    tValueText.inUse = true;
    Bx3ErrorCodes_t result = writeValueToString(buffer.data(), size);
    tValueText.inUse = false;
    const std::size_t length = strnlen(buffer.data(), size);
    text.assign(buffer.data(), length);
    // Zero again as far as the value reached (and its terminator).
    std::memset(buffer.data(), 0, length < size ? length + 1 : length);
    return result;
}

Bx3ErrorCodes_t Property::getNoticeValueText(std::string& text)
{
    return getValueText(text);
}

std::shared_ptr<Property> Property::getSharedPointer()
{
    std::shared_ptr<Property> self = weak_from_this().lock();
    if (!self) {
        // Not held by any shared pointer (a member of its owner): hand out a
        // reference that does not own, the owner keeps the object alive.
        self = std::shared_ptr<Property>(this, CallerOwned());
    }
    return self;
}
