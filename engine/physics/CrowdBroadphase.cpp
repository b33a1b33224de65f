/*
 * Finds overlapping pairs with one tree for objects on the crowd layers and the library's own
 * broadphase for the rest. Crowd objects are searched only against the others, so two of them
 * never make a pair. A destroyed proxy's leaf and memory are held back for the next createProxy to
 * reuse; unless reused, FinishLeaving must drop them before a tree is searched, because the leaf
 * still points at a proxy that has ended. The layer an object has at creation decides its side
 * until it is destroyed.
 */
#include "engine/physics/CrowdBroadphase.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <LinearMath/btAlignedAllocator.h>

#include <new>

namespace Engine {
namespace {

// The library's stages are 0 to STAGECOUNT; a crowd proxy is marked with one of its own, so the
// library's lists never see it.
constexpr int kCrowdStage = -1;

btDbvtProxy* AsDbvt(btBroadphaseProxy* proxy) { return static_cast<btDbvtProxy*>(proxy); }
const btDbvtProxy* AsDbvt(const btBroadphaseProxy* proxy) { return static_cast<const btDbvtProxy*>(proxy); }

// The user pointer must be a collision object whose user index is its layer. With mask 4, layer 2
// gives (4 >> 2) & 1 = 1, in the crowd; an index outside 0 to 31 is never in it, which also keeps
// the shift in range.
bool LayerInCrowd(uint32_t crowdLayers, const void* userPtr) {
    int layer = static_cast<const btCollisionObject*>(userPtr)->getUserIndex();
    return layer >= 0 && layer < 32 && ((crowdLayers >> layer) & 1u);
}

// Every leaf pair the search meets becomes a pair in the cache, which applies the filter.
struct PairMaker : btDbvt::ICollide {
    btOverlappingPairCache& pairs;
    int& newPairs;
    PairMaker(btOverlappingPairCache& p, int& n) : pairs(p), newPairs(n) {}
    void Process(const btDbvtNode* a, const btDbvtNode* b) override {
        pairs.addOverlappingPair(static_cast<btBroadphaseProxy*>(a->data),
                                 static_cast<btBroadphaseProxy*>(b->data));
        // Counted even when the filter refuses the pair or the cache already has it. The library's
        // clean-up takes the count as the least number of pairs to check in a pass.
        ++newPairs;
    }
};

// The library's lists of the proxies of each stage: new ones go in at the head.
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
    item->links[0] = nullptr;
    item->links[1] = list;
    if (list) list->links[0] = item;
    list = item;
}
void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
    if (item->links[0])
        item->links[0]->links[1] = item->links[1];
    else
        list = item->links[1];
    if (item->links[1]) item->links[1]->links[0] = item->links[0];
}

// The pairs of a proxy entering the others' trees, found as the library finds them: each leaf
// met, then the new one.
struct EntryPairs : btDbvt::ICollide {
    btOverlappingPairCache& pairs;
    int& newPairs;
    const btDbvtNode* entering;
    EntryPairs(btOverlappingPairCache& p, int& n, const btDbvtNode* e) : pairs(p), newPairs(n), entering(e) {}
    void Process(const btDbvtNode* leaf) override {
        // The entering leaf is already in the tree being searched and would otherwise pair with
        // itself.
        if (leaf == entering) return;
        pairs.addOverlappingPair(static_cast<btBroadphaseProxy*>(leaf->data),
                                 static_cast<btBroadphaseProxy*>(entering->data));
        ++newPairs;
    }
};

struct RayVisitor : btDbvt::ICollide {
    btBroadphaseRayCallback& callback;
    explicit RayVisitor(btBroadphaseRayCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
};

struct BoxVisitor : btDbvt::ICollide {
    btBroadphaseAabbCallback& callback;
    explicit BoxVisitor(btBroadphaseAabbCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
};

} // namespace

CrowdBroadphase::CrowdBroadphase() { stack_.reserve(128); }

CrowdBroadphase::~CrowdBroadphase() { FinishLeaving(); }

// Takes the held-back leaf out of its tree and frees its proxy's memory; does nothing when none is
// held. A leaf of the others is from set 0, since destroyProxy lets the library remove those of
// its fixed set at once.
void CrowdBroadphase::FinishLeaving() const {
    if (!leavingLeaf_) return;
    // The tree is the broadphase's own state, not what a query sees; finishing it is not a change.
    auto& tree = const_cast<btDbvt&>(leavingOther_ ? others_.m_sets[0] : crowd_);
    tree.remove(leavingLeaf_);
    btAlignedFree(leavingProxy_);
    leavingLeaf_ = nullptr;
    leavingProxy_ = nullptr;
    leavingOther_ = false;
}

bool CrowdBroadphase::InCrowd(const btBroadphaseProxy* proxy) const {
    return AsDbvt(proxy)->stage == kCrowdStage;
}

// Compares the side chosen at creation with the one the current layer and mask would choose; false
// means the proxy has to be destroyed and made again to change sides.
bool CrowdBroadphase::InRightTree(const btBroadphaseProxy* proxy) const {
    return InCrowd(proxy) == LayerInCrowd(crowdLayers_, proxy->m_clientObject);
}

void CrowdBroadphase::SearchAcross(btDbvt& tree, btDbvtNode* leaf) {
    FinishLeaving();
    // A parked object or a rope has no bits and meets nothing; a rope's long box over the coins
    // would otherwise be searched against all of them at every step.
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    if (proxy->m_collisionFilterGroup == 0 && proxy->m_collisionFilterMask == 0) return;
    PairMaker maker(pairs_, others_.m_newpairs);
    tree.collideTTpersistentStack(tree.m_root, leaf, maker);
}

// Searches both of the library's trees, moving and fixed, but not the crowd's own: that omission
// is what keeps crowd objects from pairing.
void CrowdBroadphase::SearchOthers(btDbvtNode* crowdLeaf) {
    SearchAcross(others_.m_sets[0], crowdLeaf);
    SearchAcross(others_.m_sets[1], crowdLeaf);
    // Pairs whose boxes parted are dropped by the library's clean-up, which runs after a move.
    others_.m_needcleanup = true;
}

// Chooses the shorter way to find a crowd proxy's pairs. Its partners are all among the others, so
// with 40 of those and 900 pairs in the cache, 40 lookups replace a pass over the 900. A proxy of
// the others may have partners on both sides and takes the library's way.
bool CrowdBroadphase::AskEachOther(const btBroadphaseProxy* proxy) const {
    return InCrowd(proxy) &&
           others_.m_sets[0].m_leaves + others_.m_sets[1].m_leaves < pairs_.getNumOverlappingPairs();
}

// Walks both trees without recursion, on the stack the queries share, so f must not start a query
// or change a tree.
template <class F> void CrowdBroadphase::ForEachOther(F&& f) {
    for (const btDbvt& tree : others_.m_sets) {
        if (!tree.m_root) continue;
        stack_.resize(0);
        stack_.push_back(tree.m_root);
        while (stack_.size() > 0) {
            const btDbvtNode* node = stack_[stack_.size() - 1];
            stack_.pop_back();
            if (node->isinternal()) {
                stack_.push_back(node->childs[0]);
                stack_.push_back(node->childs[1]);
            } else {
                f(static_cast<btBroadphaseProxy*>(node->data));
            }
        }
    }
}

void CrowdBroadphase::PairCache::cleanProxyFromPairs(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    if (!broadphase.AskEachOther(proxy)) {
        btHashedOverlappingPairCache::cleanProxyFromPairs(proxy, dispatcher);
        return;
    }
    broadphase.ForEachOther([&](btBroadphaseProxy* other) {
        if (btBroadphasePair* pair = findPair(proxy, other)) cleanOverlappingPair(*pair, dispatcher);
    });
}

void CrowdBroadphase::PairCache::removeOverlappingPairsContainingProxy(btBroadphaseProxy* proxy,
                                                                       btDispatcher* dispatcher) {
    if (!broadphase.AskEachOther(proxy)) {
        btHashedOverlappingPairCache::removeOverlappingPairsContainingProxy(proxy, dispatcher);
        return;
    }
    // The walk is over the trees, not the pairs, so removing pairs does not disturb it; a pair
    // that is not there is passed over.
    broadphase.ForEachOther(
        [&](btBroadphaseProxy* other) { removeOverlappingPair(proxy, other, dispatcher); });
}

btBroadphaseProxy* CrowdBroadphase::createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                                int shapeType, void* userPtr, int collisionFilterGroup,
                                                int collisionFilterMask, btDispatcher* dispatcher) {
    if (!LayerInCrowd(crowdLayers_, userPtr)) {
        btBroadphaseProxy* proxy =
            leavingOther_ ? ReenterOther(btDbvtVolume::FromMM(aabbMin, aabbMax), aabbMin, aabbMax, userPtr,
                                         collisionFilterGroup, collisionFilterMask)
                          : nullptr;
        if (!proxy) {
            FinishLeaving();
            proxy = others_.createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                        collisionFilterMask, dispatcher);
        }
        SearchAcross(crowd_, AsDbvt(proxy)->leaf);
        return proxy;
    }
    if (leavingOther_) FinishLeaving();
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    void* memory = leavingProxy_ ? leavingProxy_ : btAlignedAlloc(sizeof(btDbvtProxy), 16);
    auto* proxy =
        new (memory) btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->stage = kCrowdStage;
    // Pair hashing tells proxies apart by this id, so both trees draw from one count.
    proxy->m_uniqueId = ++others_.m_gid;
    if (leavingLeaf_) {
        // Out of the tree and in again from its root, as a removal followed by an insertion,
        // with the nodes the removal let go of.
        proxy->leaf = leavingLeaf_;
        proxy->leaf->data = proxy;
        // Cleared before SearchOthers, whose FinishLeaving would otherwise take the live leaf out
        // and free the new proxy.
        leavingLeaf_ = nullptr;
        leavingProxy_ = nullptr;
        crowd_.update(proxy->leaf, box);
    } else {
        proxy->leaf = crowd_.insert(box, proxy);
    }
    SearchOthers(proxy->leaf);
    return proxy;
}

// Enters an object on the library's side with the leaf and memory of the one just destroyed there.
// The library's own createProxy is not called, so its steps are repeated here: stage, id, tree,
// stage list and pair search. Needs a held-back leaf of set 0.
btBroadphaseProxy* CrowdBroadphase::ReenterOther(const btDbvtVolume& box, const btVector3& aabbMin,
                                                 const btVector3& aabbMax, void* userPtr,
                                                 int collisionFilterGroup, int collisionFilterMask) {
    auto* proxy =
        new (leavingProxy_) btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
    proxy->stage = others_.m_stageCurrent;
    proxy->m_uniqueId = ++others_.m_gid;
    proxy->leaf = leavingLeaf_;
    proxy->leaf->data = proxy;
    leavingLeaf_ = nullptr;
    leavingProxy_ = nullptr;
    leavingOther_ = false;
    btDbvtVolume volume = box;
    others_.m_sets[0].update(proxy->leaf, volume);
    ListAppend(proxy, others_.m_stageRoots[others_.m_stageCurrent]);
    if (!others_.m_deferedcollide) {
        EntryPairs pairs(pairs_, others_.m_newpairs, proxy->leaf);
        others_.m_sets[0].collideTV(others_.m_sets[0].m_root, box, pairs);
        others_.m_sets[1].collideTV(others_.m_sets[1].m_root, box, pairs);
    }
    return proxy;
}

// Removes the pairs at once but keeps the leaf and the memory for a createProxy that follows. Only
// one leaf can be held back, so the previous one is finished first.
void CrowdBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
    FinishLeaving();
    btDbvtProxy* proxy = AsDbvt(absproxy);
    if (!InCrowd(absproxy)) {
        // A proxy at STAGECOUNT sits in the fixed tree, which ReenterOther does not handle.
        if (proxy->stage == btDbvtBroadphase::STAGECOUNT) {
            others_.destroyProxy(absproxy, dispatcher);
            return;
        }
        // Unlinked now, because the library walks this list and the proxy's memory may be reused.
        ListRemove(proxy, others_.m_stageRoots[proxy->stage]);
        leavingOther_ = true;
    }
    // Done while the proxy is still whole: pairs are looked up by its id.
    pairs_.removeOverlappingPairsContainingProxy(proxy, dispatcher);
    leavingLeaf_ = proxy->leaf;
    proxy->~btDbvtProxy();
    leavingProxy_ = proxy;
    others_.m_needcleanup = true;
}

void CrowdBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin, const btVector3& aabbMax,
                              btDispatcher* dispatcher) {
    FinishLeaving();
    btDbvtProxy* proxy = AsDbvt(absproxy);
    if (!InCrowd(proxy)) {
        // The library searches its own trees; the crowd's is searched only when the leaf's box
        // grew past the margin it keeps, as the library does for its own.
        btDbvtNode* leaf = proxy->leaf;
        // Copied, because the library may refit the leaf in place, or replace it when it brings a
        // proxy back from the fixed tree.
        btDbvtVolume before = leaf->volume;
        others_.setAabb(proxy, aabbMin, aabbMax, dispatcher);
        if (proxy->leaf != leaf || before.Mins() != proxy->leaf->volume.Mins() ||
            before.Maxs() != proxy->leaf->volume.Maxs())
            SearchAcross(crowd_, proxy->leaf);
        return;
    }
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    bool moved;
    // A leaf spanning 0 to 10 still holds a box of 2 to 8: nothing changes and no search is made.
    // A box of 5 to 11 overlaps it, so the leaf takes that box plus the margin. A box of 20 to 26
    // does not, and goes in again from the root with no margin.
    if (Intersect(proxy->leaf->volume, box)) {
        moved = crowd_.update(proxy->leaf, box, gDbvtMargin);
    } else {
        crowd_.update(proxy->leaf, box);
        moved = true;
    }
    if (moved) SearchOthers(proxy->leaf);
}

// Unlike setAabb, searches even when the leaf's box already holds the new one. Pairs already in
// the cache are found again, not doubled.
void CrowdBroadphase::SetAabbAndSearch(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                                       const btVector3& aabbMax, btDispatcher* dispatcher) {
    FinishLeaving();
    btDbvtProxy* proxy = AsDbvt(absproxy);
    if (!InCrowd(proxy)) {
        others_.setAabbForceUpdate(proxy, aabbMin, aabbMax, dispatcher);
        SearchAcross(crowd_, proxy->leaf);
        return;
    }
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    proxy->m_aabbMin = aabbMin;
    proxy->m_aabbMax = aabbMax;
    crowd_.update(proxy->leaf, box);
    SearchOthers(proxy->leaf);
}

void CrowdBroadphase::getAabb(btBroadphaseProxy* proxy, btVector3& aabbMin, btVector3& aabbMax) const {
    aabbMin = proxy->m_aabbMin;
    aabbMax = proxy->m_aabbMax;
}

void CrowdBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                              btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                              const btVector3& aabbMax) {
    FinishLeaving();
    others_.rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
    // The crowd's tree is skipped when the sweep's mask shares no layer with it: 3 against crowd
    // layers 4 gives 0. The mask is read from sweepMask_, so it has to be set before the query.
    if (!(static_cast<uint32_t>(sweepMask_) & crowdLayers_)) return;
    RayVisitor visitor(rayCallback);
    crowd_.rayTestInternal(crowd_.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                           rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax, stack_, visitor);
}

void CrowdBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                               btBroadphaseAabbCallback& callback) {
    FinishLeaving();
    others_.aabbTest(aabbMin, aabbMax, callback);
    BoxVisitor visitor(callback);
    crowd_.collideTVNoStackAlloc(crowd_.m_root, btDbvtVolume::FromMM(aabbMin, aabbMax), stack_, visitor);
}

void CrowdBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    FinishLeaving();
    // The crowd's pairs were all found as its objects and the others moved.
    others_.calculateOverlappingPairs(dispatcher);
}

void CrowdBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
    FinishLeaving();
    others_.getBroadphaseAabb(aabbMin, aabbMax);
    if (!crowd_.m_root) return;
    const btDbvtVolume& crowd = crowd_.m_root->volume;
    if (others_.m_sets[0].m_root || others_.m_sets[1].m_root) {
        aabbMin.setMin(crowd.Mins());
        aabbMax.setMax(crowd.Maxs());
    } else {
        // With both its trees empty the library reports a box at the origin; merging that would
        // stretch a crowd of 5 to 9 into 0 to 9.
        aabbMin = crowd.Mins();
        aabbMax = crowd.Maxs();
    }
}

void CrowdBroadphase::resetPool(btDispatcher* dispatcher) {
    FinishLeaving();
    others_.resetPool(dispatcher);
    // clear frees the nodes, so it waits until no live proxy has one; the held-back leaf, settled
    // above, is not counted.
    if (crowd_.m_leaves == 0) crowd_.clear();
}

} // namespace Engine
