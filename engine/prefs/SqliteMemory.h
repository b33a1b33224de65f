#pragma once

namespace Engine {

// SQLite's allocator for the whole program. The preference store writes through on every change
// (each coin earned writes the purse), and SQLite asks for a handful of blocks on every write and
// gives them back when it is done; taken from the system heap each time, that is several mallocs
// a frame in the middle of a round. Here a freed block is kept on a free list of its size class
// and handed out again, so once the store has made its first writes a write takes nothing from
// the system. A class never keeps more blocks than SQLite once had in use from it at one time.
// Requests past the largest class go straight to the system heap.
//
// Only memory changes hands here: what SQLite writes to a database file is the same either way.
class SqliteMemory {
public:
    // Gives SQLite this allocator. SQLite takes one only before it first initialises (which any
    // open does), so this runs as the program starts, before main; a later call does nothing but
    // report. True when SQLite allocates through it.
    static bool Install();

    // Blocks taken from (or resized on) the system heap for SQLite since the program started.
    static long heapAllocations();
};

} // namespace Engine
