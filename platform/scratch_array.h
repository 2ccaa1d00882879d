// Room for a number of values known only at run time: on the stack up to a
// size that real zone data never passes, on the heap beyond it, freed with
// the array.  Without the C++ library, which the program does not link.
#ifndef SCRATCH_ARRAY_H
#define SCRATCH_ARRAY_H

#include <stdlib.h>

// Under AddressSanitizer the room past the values an array holds can be
// marked as not to be read (hold_only), so that a read past them is
// reported, as one past a heap block is.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCRATCH_ARRAY_MARKS_ROOM 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(SCRATCH_ARRAY_MARKS_ROOM)
#define SCRATCH_ARRAY_MARKS_ROOM 1
#endif
#ifdef SCRATCH_ARRAY_MARKS_ROOM
#include <sanitizer/asan_interface.h>
#endif

namespace posix_tz {

template <typename T, int on_stack> struct scratch_array {
    T stack[on_stack];
    T* items = stack;
    int capacity = on_stack;

    scratch_array() = default;
    scratch_array(const scratch_array&) = delete;
    scratch_array& operator=(const scratch_array&) = delete;
    ~scratch_array()
    {
        open_room();
        if (items != stack)
            free(items);
    }

    // Makes room for `count` values, keeping those held; false if there is
    // no memory for them.
    bool make_room(int count)
    {
        open_room();
        if (count <= capacity)
            return true;
        T* larger = static_cast<T*>(malloc(sizeof(T) * static_cast<size_t>(count)));
        if (larger == nullptr)
            return false;
        for (int i = 0; i < capacity; ++i)
            larger[i] = items[i];
        if (items != stack)
            free(items);
        items = larger;
        capacity = count;
        return true;
    }

    // Marks the room past the first `count` values as not to be read,
    // under AddressSanitizer, until make_room; elsewhere does nothing.
    void hold_only(int count)
    {
#ifdef SCRATCH_ARRAY_MARKS_ROOM
        ASAN_POISON_MEMORY_REGION(items + count, sizeof(T) * static_cast<size_t>(capacity - count));
#else
        (void)count;
#endif
    }

  private:
    // Undoes hold_only: all the room may be read and written again.
    void open_room()
    {
#ifdef SCRATCH_ARRAY_MARKS_ROOM
        ASAN_UNPOISON_MEMORY_REGION(items, sizeof(T) * static_cast<size_t>(capacity));
#endif
    }
};

} // namespace posix_tz

#endif
