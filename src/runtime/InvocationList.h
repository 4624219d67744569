#pragma once

#include <list>

// The subscriber list under both delegate families: elements owned by
// pointer, called in order of addition.
//
// Handlers may add and remove subscriptions of the list that is calling
// them. The list is walked in place: an element appended during a call is
// reached later in the same call; a removed element is only marked (its stub
// cleared, so it is skipped) and unlinked once the outermost call has
// finished. A handler may thus remove any element, its own included, without
// an element being skipped, called twice or freed under the walk.
//
// Element needs the members `object` and `stub` and a constructor from both.
template <class Element>
class InvocationList
{
public:
    using Object = decltype(Element::object);
    using Stub = decltype(Element::stub);

    InvocationList() = default;
    InvocationList(const InvocationList&) = delete;
    InvocationList& operator=(const InvocationList&) = delete;

    ~InvocationList()
    {
        for (Element* element : elements_) {
            delete element;
        }
        elements_.clear();
    }

    // A null stub could only crash a later call; it is not added.
    void append(Object object, Stub stub)
    {
        if (stub != nullptr) {
            elements_.push_back(new Element(object, stub));
        }
    }

    // Removes the first element with this object and stub; none: no change.
    void removeFirst(Object object, Stub stub)
    {
        for (auto it = elements_.begin(); it != elements_.end(); ++it) {
            Element* element = *it;
            if (element->stub == nullptr || element->object != object || element->stub != stub) {
                continue;
            }
            if (callDepth_ > 0) {
                element->stub = nullptr;
                hasRemoved_ = true;
            } else {
                delete element;
                elements_.erase(it);
            }
            return;
        }
    }

    // call(object, stub) for every live element, front to back.
    template <class Call>
    void forEach(Call&& call) const
    {
        CallScope scope(*this);
        for (auto it = elements_.begin(); it != elements_.end(); ++it) {
            const Element* element = *it;
            if (element->stub != nullptr) {
                call(element->object, element->stub);
            }
        }
    }

    bool empty() const
    {
        for (const Element* element : elements_) {
            if (element->stub != nullptr) {
                return false;
            }
        }
        return true;
    }

private:
    class CallScope
    {
    public:
        explicit CallScope(const InvocationList& list) : list_(list) { list_.callDepth_++; }
        ~CallScope()
        {
            if (--list_.callDepth_ == 0 && list_.hasRemoved_) {
                list_.unlinkRemoved();
            }
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        const InvocationList& list_;
    };

    // Called from the const walk: removals were asked for through the
    // non-const interface and only deferred.
    void unlinkRemoved() const
    {
        hasRemoved_ = false;
        for (auto it = elements_.begin(); it != elements_.end();) {
            if ((*it)->stub == nullptr) {
                delete *it;
                it = elements_.erase(it);
            } else {
                ++it;
            }
        }
    }

    mutable std::list<Element*> elements_;
    mutable unsigned int callDepth_ = 0;
    mutable bool hasRemoved_ = false;
};
