// Counted objects and the handles that hold them.
//
// Long-lived engine objects are shared between components and die when the last holder lets go.
// The count is intrusive and plain (the engine is single-threaded); a handle owns exactly one
// reference. A class may derive from Object through a base that is not its first one: handles
// always reach the count through the Object part, never through the start of the object.
#ifndef KALVEX_FOUNDATION_BASE_OBJECT_H
#define KALVEX_FOUNDATION_BASE_OBJECT_H

#include <cstdint>
#include <type_traits>
#include <utility>

namespace base {

class Object {
  public:
    Object() noexcept = default;
    // A copy is a new object that nobody holds yet; it does not inherit the original's holders.
    Object(const Object&) noexcept {}
    Object& operator=(const Object&) noexcept { return *this; }
    virtual ~Object() = default;

    // Deletes the object; called by the holder that drops the last reference.
    virtual void destroy() final { delete this; }

    void addReference() noexcept { ++referenceCount; }
    // Drops one reference and destroys the object when it was the last one.
    void dropReference() {
        if (--referenceCount == 0) destroy();
    }
    int32_t getReferenceCount() const noexcept { return referenceCount; }

  private:
    int32_t referenceCount = 0;
};

template <class T>
class Handle {
  public:
    Handle() noexcept = default;
    Handle(std::nullptr_t) noexcept {}
    Handle(T* object) noexcept : object(object) { take(object); }
    Handle(const Handle& other) noexcept : object(other.object) { take(object); }
    Handle(Handle&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Handle(const Handle<U>& other) noexcept : object(other.get()) {
        take(object);
    }
    ~Handle() { release(); }

    // The new reference is taken before the old one is dropped, so assigning a handle that
    // shares the object (or itself) never destroys the object being kept.
    Handle& operator=(const Handle& other) {
        assign(other.object);
        return *this;
    }
    Handle& operator=(Handle&& other) {
        if (this != &other) {
            T* old = std::exchange(object, std::exchange(other.object, nullptr));
            drop(old);
        }
        return *this;
    }
    Handle& operator=(T* other) {
        assign(other);
        return *this;
    }

    // Drops the held reference (destroying the object when it was the last) and empties the handle.
    void release() {
        T* old = std::exchange(object, nullptr);
        drop(old);
    }

    T* get() const noexcept { return object; }
    T* operator->() const noexcept { return object; }
    T& operator*() const noexcept { return *object; }
    explicit operator bool() const noexcept { return object != nullptr; }

    friend bool operator==(const Handle& a, const Handle& b) noexcept { return a.object == b.object; }

  private:
    static void take(T* held) noexcept {
        if (held != nullptr) static_cast<Object*>(held)->addReference();
    }
    static void drop(T* held) {
        if (held != nullptr) static_cast<Object*>(held)->dropReference();
    }
    void assign(T* other) {
        take(other);
        T* old = std::exchange(object, other);
        drop(old);
    }

    T* object = nullptr;
};

}  // namespace base

#endif
