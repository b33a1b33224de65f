#pragma once

// Counts the heap allocations made through operator new on the calling thread while it lives, so
// a test can show that a warmed-up frame allocates nothing. The engine test program replaces the
// global allocation functions once (AllocationCount.cpp); other threads (the GL driver's own) are
// not counted, nor is anything outside a counting scope.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    long allocations() const;

private:
    long start_;
    bool outer_;
};
