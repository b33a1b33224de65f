#pragma once

// Counts the heap allocations made through operator new on the calling thread while it lives, so
// a test can show that a warmed-up frame allocates nothing. The engine test program and the
// benchmark program replace the global allocation functions once, with AllocationCount.cpp; other
// threads (the GL driver's own) are not counted in a scope, nor is anything outside one.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long allocations() const;

    // Every allocation through operator new on any thread since the program started, scope or not;
    // a benchmark reads it before and after its steady state.
    static long AllThreads();

private:
    long start_;
    bool outer_;
};
