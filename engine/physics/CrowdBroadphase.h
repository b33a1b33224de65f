#pragma once

#include <BulletCollision/BroadphaseCollision/btBroadphaseInterface.h>
#include <BulletCollision/BroadphaseCollision/btDbvt.h>
#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>

#include <array>
#include <cstdint>

namespace Engine {

// The library's tree broadphase with the crowd taken out of it. A lane is thousands of coins on
// one layer that never collides with itself; in one tree, every coin that moves is searched
// against its neighbours and every step's walk of the tree meets each heap of coins, only for the
// layer matrix to refuse every pair it finds. Here objects of the crowd layers (layers of which
// no two meet, chosen by the world from its matrix) live in a tree of their own that is never
// searched against itself: a crowd object that moves is searched against the other objects' trees,
// and another object that moves against the crowd's tree as well as its own. Everything else
// (those trees, stages, the clean-up of pairs whose boxes parted) is the library's own broadphase,
// which shares its pair cache with the crowd.
//
// An object's tree follows its layer (the collision object's user index), not its filter bits, so
// a pooled coin parked with no bits sits in the crowd and is ready when it comes back. When the
// crowd layers change, or an object changes layer, the world takes the object out and puts it back.
class CrowdBroadphase : public btBroadphaseInterface {
public:
    CrowdBroadphase();
    ~CrowdBroadphase() override;
    CrowdBroadphase(const CrowdBroadphase&) = delete;
    CrowdBroadphase& operator=(const CrowdBroadphase&) = delete;

    // Bit L set puts layer L in the crowd; the caller makes sure no two of them ever collide.
    // Objects already in a tree stay where they are until they are entered again.
    void SetCrowdLayers(uint32_t layers) { crowdLayers_ = layers; }
    uint32_t crowdLayers() const { return crowdLayers_; }
    // Whether the proxy sits in the tree its object's layer calls for.
    bool InRightTree(const btBroadphaseProxy* proxy) const;
    bool InCrowd(const btBroadphaseProxy* proxy) const;

    // Sets the box and searches for its pairs even when it did not move: for an object put back
    // where it was, whose pairs were dropped while it was away.
    void SetAabbAndSearch(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                          btDispatcher* dispatcher);

    // The ray tests that follow are a body's sweep, which meets only the layers of its proxy's
    // mask; null for any other query. A sweep of a body that meets none of the crowd's layers
    // (a coin's, as coins never meet each other) does not walk the crowd's tree, where it would
    // find thousands of coins only to refuse each.
    void SweepFor(const btBroadphaseProxy* body) { sweepMask_ = body ? body->m_collisionFilterMask : -1; }

    // The library's broadphase that holds everyone but the crowd, for its stage and collide settings.
    btDbvtBroadphase& others() { return others_; }
    // Every tree, for searches by box: the other objects' moving and resting sets, then the crowd.
    std::array<const btDbvt*, 3> trees() const {
        FinishLeaving();
        return {&others_.m_sets[0], &others_.m_sets[1], &crowd_};
    }

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                   void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                   btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;
    void getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const override;
    void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& rayCallback,
                 const btVector3& aabbMin = btVector3(0, 0, 0),
                 const btVector3& aabbMax = btVector3(0, 0, 0)) override;
    void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                  btBroadphaseAabbCallback& callback) override;
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;
    btOverlappingPairCache* getOverlappingPairCache() override { return &pairs_; }
    const btOverlappingPairCache* getOverlappingPairCache() const override { return &pairs_; }
    void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
    void resetPool(btDispatcher* dispatcher) override;
    void printStats() override {}

private:
    // The world cleans a removed object's pairs before it removes the proxy, and the library's
    // cache does both by walking every pair in the world, which makes unloading a lane cost the
    // square of its coins. A crowd object's pairs are all with the others, one at most with each,
    // so while the others are fewer than the pairs, each of those pairs is found by its hash.
    class PairCache : public btHashedOverlappingPairCache {
    public:
        explicit PairCache(CrowdBroadphase& b) : broadphase(b) {}
        void cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
        void removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                   btDispatcher* dispatcher) override;

    private:
        CrowdBroadphase& broadphase;
    };

    // Whether a crowd proxy's pairs are found faster by asking for each of the others.
    bool AskEachOther(const btBroadphaseProxy* proxy) const;
    template <class F> void ForEachOther(F&& f);
    // Pairs between a tree's leaves and one leaf of another tree go straight into the cache.
    void SearchAcross(btDbvt& tree, btDbvtNode* leaf);
    void SearchOthers(btDbvtNode* crowdLeaf);

    // An object that leaves the world keeps its leaf and its proxy's memory until the next call
    // here. A body that turns kinematic or back leaves and comes straight back, and its leaf then
    // only moves in the tree: the same remove and insert the library does, so the tree and its
    // pairs come out the same, without the two blocks they took from the heap. Anything else
    // first finishes the removal as the library would have made it. Of the other objects only
    // those in the library's moving tree wait so; the resting tree's leave at once.
    void FinishLeaving() const;
    // The library's own way of entering a proxy among the others, in the leaf and memory of one
    // that left them just before.
    btBroadphaseProxy* ReenterOther(const btDbvtVolume& box, const btVector3& aabbMin,
                                    const btVector3& aabbMax, void* userPtr, int collisionFilterGroup,
                                    int collisionFilterMask);

    // Declared first: the library's broadphase uses it until its own destructor has run.
    PairCache pairs_{*this};
    btDbvtBroadphase others_{&pairs_};
    btDbvt crowd_;
    uint32_t crowdLayers_ = 0;
    int sweepMask_ = -1;
    btAlignedObjectArray<const btDbvtNode*> stack_;
    // The proxy's memory and leaf, still in the crowd's tree or the others' moving one; its pairs
    // are gone already, and so is its place in the others' list of its stage.
    mutable void* leavingProxy_ = nullptr;
    mutable btDbvtNode* leavingLeaf_ = nullptr;
    mutable bool leavingOther_ = false;
};

} // namespace Engine
