// Room for a number of values known only at run time: on the stack up to a
// size that real zone data never passes, on the heap beyond it, freed with
// the array.  Without the C++ library, which the program does not link.
#ifndef SCRATCH_ARRAY_H
#define SCRATCH_ARRAY_H

#include <stdlib.h>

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
        if (items != stack)
            free(items);
    }

    // Makes room for `count` values, keeping those held; false if there is
    // no memory for them.
    bool make_room(int count)
    {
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
};

} // namespace posix_tz

#endif
