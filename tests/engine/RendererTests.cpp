/*
 * Exercises render components, built-in meshes, glTF models and the screen draw list by their
 * state and geometry, without comparing drawn pixels. The fixture gives each test its own runtime
 * and scene; tests add components to objects there and step the runtime where time matters. Mesh
 * winding is judged through a real camera, and the renderer registry is compared with a full scene
 * search after random edits. Models are written by the builder, read back by the loader and
 * instantiated, with a second, independent reader checking the file's axes. Two parts depend on
 * when objects are switched on: the report of an unknown mesh name and the allocation count of
 * pooled renderers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <tiny_gltf.h>

#include "engine/core/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/GltfBuilder.h"
#include "engine/render/GltfModel.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/RendererRegistry.h"
#include "engine/render/ScreenDrawList.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "tests/engine/AllocationCount.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;

namespace {

class RendererTest : public ::testing::Test {
protected:
    // The runtime has to exist before a scene is made, and the fixture holds on to it until the
    // test is over.
    void SetUp() override {
        rt = MakeTestRuntime();
        SceneManager::CreateScene("Test");
    }
    std::unique_ptr<Runtime> rt;
};

} // namespace

TEST_F(RendererTest, AMaterialInstanceLeavesTheSharedMaterialAlone) {
    Material shared;
    shared.SetName("Coin");
    shared.SetColor("_Color", {1, 0.8f, 0, 1});
    auto* a = GameObject::Create("A")->AddComponent<MeshRenderer>();
    auto* b = GameObject::Create("B")->AddComponent<MeshRenderer>();
    a->SetSharedMaterial(&shared);
    b->SetSharedMaterial(&shared);

    // Asking for material() is what makes the copy; sharedMaterial() only reads the slot. Colour
    // edits meant for one renderer therefore go through the former.
    Material* own = a->material();
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, &shared);
    own->SetColor("_Color", {1, 0, 0, 1});
    EXPECT_EQ(shared.GetColor("_Color"), glm::vec4(1, 0.8f, 0, 1));
    EXPECT_EQ(b->sharedMaterial(), &shared) << "other renderers keep the shared material";
    EXPECT_EQ(a->sharedMaterial(), own) << "the copy replaces the shared material on this renderer";
    EXPECT_EQ(a->material(), own) << "later calls return the same copy";

    // Sharing another material ends the reuse of the first copy, so the next material() call
    // copies again. The first copy stays alive with the renderer, because callers may still hold a
    // pointer to it.
    Material other;
    a->SetSharedMaterial(&other);
    Material* second = a->material();
    EXPECT_NE(second, own);
    EXPECT_NE(second, &other) << "a newly shared material gets its own copy too";
    EXPECT_EQ(own->GetColor("_Color"), glm::vec4(1, 0, 0, 1)) << "copies handed out earlier stay valid";

    // A Ref turns false once its object is destroyed, so it can be asked about the copy
    // afterwards, when the raw pointer may no longer be used.
    Ref<Material> ref(second);
    Objects::DestroyImmediate(&a->gameObject());
    EXPECT_FALSE(ref) << "a renderer's copies go with it";
}

TEST_F(RendererTest, ExtraMaterialSlotsTakeCopiesOneByOne) {
    Material hull, sail;
    auto* r = GameObject::Create("Boat")->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(&hull);
    // Setting slot 2 on a renderer with one slot grows it to three and leaves slot 1 null in
    // between.
    r->SetSharedMaterialAt(2, &sail);
    ASSERT_EQ(r->materialCount(), 3);
    EXPECT_EQ(r->sharedMaterials(), (std::vector<Material*>{&hull, nullptr, &sail}));
    Material* sailCopy = r->materialAt(2);
    EXPECT_NE(sailCopy, &sail);
    EXPECT_EQ(r->sharedMaterial(), &hull) << "slot 0 is untouched";
    EXPECT_NE(r->materialAt(1), nullptr) << "an empty slot gets a fresh material";
    // Index 3 is one past the end. Setting a slot grows the list, but asking for a copy from a
    // slot that does not exist throws.
    EXPECT_THROW(r->materialAt(3), std::out_of_range);
}

// Every built-in mesh, checked for what the window relies on: sane indices and normals, the
// documented size, and front faces that wind counter-clockwise on screen through a Camera.
TEST_F(RendererTest, PrimitiveMeshesHaveTheirSizeUnitNormalsAndFrontFacesWindingOnScreen) {
    // A closed shape surrounds the origin, so its normals must point away from it and some front
    // face shows from any outside point. Plane and Quad pass through the origin, where a normal
    // dotted with a position gives 0, so those two checks are left out for them.
    struct Case {
        const char* name;
        glm::vec3 size;
        bool closed;
    };
    const Case cases[] = {
        {"Cube", {1, 1, 1}, true},    {"Sphere", {1, 1, 1}, true},   {"Cylinder", {1, 2, 1}, true},
        {"Capsule", {1, 2, 1}, true}, {"Plane", {10, 0, 10}, false}, {"Quad", {1, 1, 0}, false},
    };
    Camera* cam = GameObject::Create("Cam")->AddComponent<Camera>();
    // The eyes stand on both sides of the origin along each axis, so a flat shape shows its front
    // to at least one of them whichever way it faces. The first, at height 0, sees the Plane
    // edge-on.
    const glm::vec3 viewpoints[] = {{0, 0, -6}, {5, 3, 4}, {-4, 6, -2}, {0.5f, -7, 1}, {-6, -1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh* mesh = Mesh::Primitive(c.name);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(Mesh::Primitive(c.name), mesh) << "primitives are shared";
        ASSERT_EQ(mesh->normals.size(), mesh->vertices.size());
        ASSERT_EQ(mesh->uv.size(), mesh->vertices.size());
        ASSERT_FALSE(mesh->triangles.empty());
        ASSERT_EQ(mesh->triangles.size() % 3, 0u);
        // The bounds start inside out, so the first vertex replaces both corners.
        glm::vec3 lo{1e9f}, hi{-1e9f};
        for (size_t i = 0; i < mesh->vertices.size(); ++i) {
            lo = glm::min(lo, mesh->vertices[i]);
            hi = glm::max(hi, mesh->vertices[i]);
            EXPECT_NEAR(glm::length(mesh->normals[i]), 1.f, 1e-4f);
            EXPECT_TRUE(mesh->uv[i].x >= 0 && mesh->uv[i].x <= 1 && mesh->uv[i].y >= 0 && mesh->uv[i].y <= 1);
            if (c.closed) {
                EXPECT_GT(glm::dot(mesh->normals[i], mesh->vertices[i]), 0.f) << "normals point outward";
            }
        }
        // The difference of the corners is the full size and their sum is twice the centre, which
        // is zero for a centred mesh.
        EXPECT_LT(glm::length((hi - lo) - c.size), 1e-4f);
        EXPECT_LT(glm::length(hi + lo), 1e-4f) << "centred on the origin";

        int seenFront = 0;
        for (glm::vec3 eye : viewpoints) {
            // The position is set before LookAt, because the direction to the origin depends on
            // where the camera stands.
            cam->transform().SetPosition(eye);
            cam->transform().LookAt({0, 0, 0});
            int front = 0;
            for (size_t t = 0; t < mesh->triangles.size(); t += 3) {
                uint32_t i0 = mesh->triangles[t], i1 = mesh->triangles[t + 1], i2 = mesh->triangles[t + 2];
                // The indices are checked before they are used to read vertices; a bad one ends
                // the test here instead of reading past the array.
                ASSERT_LT(std::max({i0, i1, i2}), mesh->vertices.size());
                glm::vec3 a = mesh->vertices[i0], b = mesh->vertices[i1], cc = mesh->vertices[i2];
                // The outward side of the triangle's own plane, told by its vertex normals.
                glm::vec3 plane = glm::normalize(glm::cross(b - a, cc - a));
                // The cross product takes its direction from the winding, the very thing under
                // test. Without this flip a reversed triangle would also reverse its plane, and
                // the comparison below would still agree.
                if (glm::dot(plane, mesh->normals[i0] + mesh->normals[i1] + mesh->normals[i2]) < 0)
                    plane = -plane;
                // Positive when the eye is on the outward side of the triangle's plane, negative
                // when it is behind.
                float facing = glm::dot(plane, eye - a);
                glm::vec2 sa = cam->WorldToScreenPoint(a), sb = cam->WorldToScreenPoint(b),
                          sc = cam->WorldToScreenPoint(cc);
                // Twice the signed area on screen, positive for counter-clockwise with y upward:
                // (0,0), (1,0), (0,1) gives 1 x 1 - 0 x 0 = 1.
                float area = (sb.x - sa.x) * (sc.y - sa.y) - (sb.y - sa.y) * (sc.x - sa.x);
                // Edge-on triangles have no winding to speak of.
                if (std::abs(area) < 1e-3f || std::abs(facing) < 1e-3f) continue;
                // Comparing the two signs covers both sides at once: a front must wind
                // counter-clockwise and a back clockwise.
                EXPECT_EQ(area > 0, facing > 0) << "triangle " << t / 3 << " seen from (" << eye.x << ", "
                                                << eye.y << ", " << eye.z << ")";
                front += facing > 0;
            }
            // A flat shape seen from behind shows no front at all.
            if (c.closed) {
                EXPECT_GT(front, 0);
            }
            seenFront += front;
        }
        // Guards against a mesh whose triangles were all skipped as edge-on or seen only from
        // behind, which would leave its fronts unproved.
        EXPECT_GT(seenFront, 0);
    }
}

TEST_F(RendererTest, AMeshRendererFindsItsPrimitiveByNameAndReportsAnUnknownOne) {
    auto* r = GameObject::Create("Coin")->AddComponent<MeshRenderer>();
    EXPECT_EQ(r->sharedMesh(), nullptr) << "no mesh named, nothing drawn";
    r->mesh = "Cylinder";
    EXPECT_EQ(r->sharedMesh(), Mesh::Primitive("Cylinder"));
    EXPECT_EQ(Mesh::Primitive("Cuboid"), nullptr);

    auto* go = GameObject::Create("Typo");
    // The object is inactive while the component is added, so the wrong name is in place before
    // the renderer is first enabled. Switching the object on is then what puts the message in the
    // log.
    go->SetActive(false);
    go->AddComponent<MeshRenderer>()->mesh = "Cuboid";
    go->SetActive(true);
    EXPECT_TRUE(Log::Contains("no mesh named 'Cuboid'"));
}

TEST_F(RendererTest, RenderComponentsAreRegisteredByName) {
    // The second call is deliberate: registering the same types again must do no harm.
    RegisterRenderTypes();
    RegisterRenderTypes();
    auto* go = GameObject::Create("Registered");
    // Each name goes full circle, from the registry to a component made from its type info and
    // back to the name that component reports.
    for (const char* name : {"Camera", "MeshRenderer", "SpriteRenderer", "ParticleSystem", "LineRenderer"}) {
        const TypeInfo* info = TypeRegistry::Find(name);
        ASSERT_NE(info, nullptr) << name;
        EXPECT_TRUE(info->isComponent);
        EXPECT_EQ(go->AddComponent(*info)->TypeName(), name);
    }
    EXPECT_NE(go->GetComponent<SpriteRenderer>(), nullptr);
}

TEST_F(RendererTest, AOneShotParticleSystemPlaysForItsDurationThenUntilItsLastParticleDies) {
    auto* ps = GameObject::Create("Splash")->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 1.f;
    ps->startLifetime = 0.5f;
    ps->emissionRate = 30.f;
    EXPECT_TRUE(ps->isPlaying()) << "plays on awake";

    int lastEmittingFrame = 0, lastPlayingFrame = 0, peak = 0;
    // 120 frames are two seconds, which leaves half a second beyond the expected end at 1.5 s. The
    // last frame each flag was true is kept, so a late restart would show as well.
    for (int frame = 1; frame <= 120; ++frame) {
        rt->Frame();
        if (ps->isEmitting()) lastEmittingFrame = frame;
        if (ps->isPlaying()) lastPlayingFrame = frame;
        peak = std::max(peak, ps->particleCount());
    }
    // At 60 frames a second: emission ends at 1 s, the last particle dies half a second later.
    EXPECT_NEAR(lastEmittingFrame, 60, 1);
    EXPECT_NEAR(lastPlayingFrame, 90, 2);
    // 30 particles a second living 0.5 s each makes 15 alive at once; the slack allows for where
    // births and deaths fall within a frame.
    EXPECT_NEAR(peak, 15, 2) << "rate x lifetime particles alive at once";
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());

    ps->Play();
    // Ten frames are a sixth of a second, time for about five particles at 30 a second.
    rt->RunFrames(10);
    EXPECT_TRUE(ps->isPlaying()) << "a finished system plays again";
    EXPECT_GT(ps->particleCount(), 0);
}

TEST_F(RendererTest, StopEndsEmissionAtOnceAndLetsLiveParticlesFinish) {
    auto* ps = GameObject::Create("Sparks")->AddComponent<ParticleSystem>();
    ps->startLifetime = 0.25f;
    ps->emissionRate = 60.f;
    rt->RunFrames(30);
    EXPECT_TRUE(ps->isPlaying()) << "a looping system keeps playing past its duration";
    // Half a second has already been played, so the new duration of 0.2 s is behind it at once,
    // and the next 30 frames run well past it. Only looping keeps the system playing.
    ps->duration = 0.2f;
    rt->RunFrames(30);
    EXPECT_TRUE(ps->isPlaying());
    const int alive = ps->particleCount();
    ASSERT_GT(alive, 0);

    ps->Stop();
    EXPECT_FALSE(ps->isPlaying());
    // A lifetime of 0.25 s is about 15 frames, so one frame ends the oldest particles at most. The
    // count may fall but must not reach zero.
    rt->Frame();
    EXPECT_LE(ps->particleCount(), alive) << "no new particles after Stop";
    EXPECT_GT(ps->particleCount(), 0) << "but those out keep flying";
    // The newest particle was born before Stop, so 15 more frames outlast them all.
    rt->RunFrames(15);
    EXPECT_EQ(ps->particleCount(), 0);

    // Emit adds particles without starting the system, which still reports that it is not playing
    // after the burst.
    ps->Emit(5);
    EXPECT_EQ(ps->particleCount(), 5) << "a burst works while stopped";
    ps->Clear();
    EXPECT_EQ(ps->particleCount(), 0);
    EXPECT_FALSE(ps->isPlaying());
}

TEST_F(RendererTest, ParticlesLeaveInsideTheConeAtTheStartSpeedAndReplayWhenReenabled) {
    auto* go = GameObject::Create("Fountain");
    go->transform().SetPosition({1, 2, 3});
    go->transform().SetEulerAngles({-90, 0, 0}); // forward points up
    auto* ps = go->AddComponent<ParticleSystem>();
    // The system began playing when it was added. Stopping it before any frame has run leaves the
    // burst of 200 as its only particles, all made with the settings below.
    ps->Stop();
    ps->coneAngle = 20.f;
    ps->startSpeed = 4.f;
    ps->startSize = 0.3f;
    ps->startColor = {0.2f, 0.5f, 1, 1};
    ps->Emit(200);
    const glm::vec3 axis = go->transform().forward();
    ASSERT_NEAR(axis.y, 1.f, 1e-5f);
    float widest = 0;
    // No frame has run since the burst, so each particle is still at the emitter with the speed it
    // was given.
    for (const auto& p : ps->particles()) {
        EXPECT_EQ(p.position, glm::vec3(1, 2, 3));
        EXPECT_NEAR(glm::length(p.velocity), 4.f, 1e-4f);
        // Rounding can lift the dot product of two nearly parallel unit vectors just above 1,
        // where acos gives NaN, so it is capped first.
        widest = std::max(widest,
                          glm::degrees(std::acos(std::min(1.f, glm::dot(glm::normalize(p.velocity), axis)))));
        EXPECT_EQ(p.size, 0.3f);
        EXPECT_EQ(p.color, glm::vec4(0.2f, 0.5f, 1, 1));
    }
    // The small excess over 20 degrees allows for rounding. The lower bound fails if the
    // directions bunch up around the axis instead of using the cone's whole width.
    EXPECT_LE(widest, 20.01f);
    EXPECT_GT(widest, 15.f) << "the cone is filled out to its edge";

    rt->Frame();
    EXPECT_GT(ps->particles()[0].position.y, 2.f) << "particles fly along their velocity";

    go->SetActive(false);
    EXPECT_EQ(ps->particleCount(), 0) << "a disabled effect leaves nothing behind";
    go->SetActive(true);
    EXPECT_TRUE(ps->isPlaying()) << "play on awake replays a reused effect";
    // With the flag off, the same switching off and on leaves the system stopped, so the replay
    // above came from play on awake.
    ps->playOnAwake = false;
    go->SetActive(false);
    go->SetActive(true);
    EXPECT_FALSE(ps->isPlaying());
}

// The registry lists exactly what a search of the scenes would find, in the same order, however
// things were made, enabled, moved and destroyed: that order is what draws that sort equal keep.
TEST_F(RendererTest, TheRegistryListsWhatTheScenesHoldInSceneOrder) {
    // Entries in braces are evaluated from left to right, so the fixture's scene is fetched before
    // the second one is made, whatever that does to which scene is active.
    Scene* scenes[] = {SceneManager::GetActiveScene(), SceneManager::CreateScene("Second")};
    // A fixed seed brings up the same steps on each run, so the step number in a failure message
    // can be reached again.
    std::mt19937 random(11);
    auto roll = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    std::vector<Ref<GameObject>> objects;
    auto pick = [&] { return objects[roll(static_cast<unsigned>(objects.size()))].Get(); };

    for (int step = 0; step < 600; ++step) {
        // Destroying an object takes its children with it, so several references may have died in
        // the last step. They are dropped before anything is picked.
        std::erase_if(objects, [](const Ref<GameObject>& o) { return !o; });
        // With fewer than four objects the step is a creation. This also keeps pick from rolling
        // over an empty list, which would divide by zero.
        const unsigned action = objects.size() < 4 ? 0 : roll(7);
        if (action == 0) {
            auto* go = GameObject::Create("Object" + std::to_string(step), *scenes[roll(2)]);
            // One to three components, and a kind may repeat on one object, so the order within an
            // object is tested too. Cameras are mixed in although the registry's lists have no
            // place for them.
            for (unsigned i = 0, n = 1 + roll(3); i < n; ++i) {
                const unsigned kind = roll(5);
                if (kind == 0) go->AddComponent<MeshRenderer>();
                if (kind == 1) go->AddComponent<SpriteRenderer>();
                if (kind == 2) go->AddComponent<ParticleSystem>();
                if (kind == 3) go->AddComponent<Camera>();
                if (kind == 4) go->AddComponent<LineRenderer>();
            }
            // The new object joins the list only after this line, so it cannot be picked as its
            // own parent. Its parent may be in the other scene.
            if (!objects.empty() && roll(3) > 0) go->transform().SetParent(&pick()->transform());
            objects.push_back(Ref<GameObject>(go));
        } else if (action == 1) {
            GameObject* child = pick();
            GameObject* parent = roll(4) == 0 ? nullptr : pick();
            // A parent that lies beneath the child is passed over, since attaching to it would
            // close a loop in the hierarchy.
            if (!parent || !parent->transform().IsChildOf(&child->transform()))
                child->transform().SetParent(parent ? &parent->transform() : nullptr);
        } else if (action == 2) {
            pick()->transform().SetSiblingIndex(static_cast<int>(roll(6)));
        } else if (action == 3) {
            GameObject* go = pick();
            go->SetActive(!go->activeSelf());
        } else if (action == 4) {
            const auto& components = pick()->components();
            Component* c = components[roll(static_cast<unsigned>(components.size()))].get();
            // The components include the object's transform, which is left alone; the others are
            // switched one at a time, apart from their object's own active state.
            if (c != &c->transform()) c->SetEnabled(!c->enabled());
        } else if (action == 5) {
            GameObject* go = pick();
            // Only an object without a parent is moved between scenes; its children go along with
            // it.
            if (!go->transform().parent()) SceneManager::MoveGameObjectToScene(go, scenes[roll(2)]);
        } else {
            Objects::DestroyImmediate(pick());
        }

        RendererRegistry* registry = RendererRegistry::Current();
        ASSERT_NE(registry, nullptr);
        const RendererRegistry::Drawables& listed = registry->InSceneOrder();
        // The search works out the expected answer afresh, and comparing whole vectors checks the
        // order as well as the contents. Asserting after each step stops at the first edit that
        // upsets the registry.
        ASSERT_EQ(listed.meshes, Objects::FindObjectsOfType<MeshRenderer>()) << "step " << step;
        ASSERT_EQ(listed.sprites, Objects::FindObjectsOfType<SpriteRenderer>()) << "step " << step;
        ASSERT_EQ(listed.particles, Objects::FindObjectsOfType<ParticleSystem>()) << "step " << step;
        ASSERT_EQ(listed.lines, Objects::FindObjectsOfType<LineRenderer>()) << "step " << step;
        ASSERT_EQ(registry->size(), listed.meshes.size() + listed.sprites.size() + listed.particles.size() +
                                        listed.lines.size())
            << "disabled and destroyed ones have left; step " << step;
    }
}

TEST_F(RendererTest, TheScreenDrawListKeepsItsOrderAndJoinsRunsOfOneTexture) {
    // One white pixel of four bytes is enough, and the vertices are all zero, because only counts,
    // order and texture pointers are looked at.
    Texture2D atlas(1, 1, std::vector<uint8_t>(4, 255));
    const ScreenDrawList::Vertex v{};
    ScreenDrawList list;
    list.AddQuad(nullptr, v, v, v, v);
    list.AddTriangle(nullptr, v, v, v);
    list.AddQuad(&atlas, v, v, v, v);
    list.AddText({"DejaVuSans", "Score", {}, 24, TextAnchor::MiddleCenter, glm::vec4(1), false});
    list.AddTriangle(&atlas, v, v, v);

    using Kind = ScreenDrawList::Command::Kind;
    struct Expected {
        Kind kind;
        Texture2D* texture;
        size_t first, count;
    };
    // A quad is two triangles, six vertices, so the first two calls join into 6 + 3 = 9. The atlas
    // quad starts at 9, and the atlas triangle at 15 cannot join it because the text must be drawn
    // between them.
    const std::vector<Expected> expected{{Kind::Triangles, nullptr, 0, 9},
                                         {Kind::Triangles, &atlas, 9, 6},
                                         {Kind::Text, nullptr, 0, 0},
                                         {Kind::Triangles, &atlas, 15, 3}};
    ASSERT_EQ(list.commands().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const ScreenDrawList::Command& c = list.commands()[i];
        EXPECT_EQ(c.kind, expected[i].kind) << i;
        // A text command draws no vertices from the list, so the zeros in its row are fillers; its
        // index into the texts is checked after the loop.
        if (c.kind == Kind::Text) continue;
        EXPECT_EQ(c.texture, expected[i].texture) << i;
        EXPECT_EQ(c.firstVertex, expected[i].first) << i;
        EXPECT_EQ(c.vertexCount, expected[i].count) << i;
    }
    ASSERT_LT(list.commands()[2].textIndex, list.texts().size());
    EXPECT_EQ(list.texts()[list.commands()[2].textIndex].text, "Score");
    EXPECT_EQ(list.vertices().size(), 18u);

    list.Clear();
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(list.vertices().empty());
    EXPECT_TRUE(list.texts().empty());
}

TEST_F(RendererTest, ALineIsDrawnAsASmoothCurveThroughEveryPoint) {
    auto* line = GameObject::Create("Line")->AddComponent<LineRenderer>();
    std::vector<glm::vec3> curve;
    line->SmoothedPoints(curve);
    EXPECT_TRUE(curve.empty()) << "no points";
    line->SetPositions({{1, 2, 3}});
    line->SmoothedPoints(curve);
    EXPECT_TRUE(curve.empty()) << "one point is no line";

    // A sagging line, like a rope hanging between the rod and the magnet.
    const std::vector<glm::vec3> points{{0, 4, 0}, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 4, 0}};
    line->SetPositions(points);
    line->subdivisions = 4;
    line->SmoothedPoints(curve);
    // Five points make four spans of four pieces each, 4 x 4 + 1 = 17, which puts point i at index
    // 4 x i.
    ASSERT_EQ(curve.size(), 17u) << "four pieces a span, and the last point";
    for (size_t i = 0; i < points.size(); ++i)
        EXPECT_EQ(curve[i * 4], points[i]) << "the curve passes through point " << i;
    for (size_t i = 0; i + 1 < curve.size(); ++i)
        EXPECT_LT(curve[i].x, curve[i + 1].x) << "it runs on without doubling back, piece " << i;
    // Index 9 is 2 x 4 + 1, a quarter of the way from (2, 0) to (3, 1), where a straight piece
    // would have y = 0.25.
    EXPECT_LT(curve[9].y, 0.2f) << "it bends through the low point; a straight piece would be at 0.25";
    EXPECT_GT(curve[9].y, -0.2f) << "without swinging far past them";

    line->SetPositions({{0, 0, 0}, {1, 1, 1}, {3, 3, 3}});
    line->subdivisions = 100;
    // The vector still holds the 17 points from before; the exact size expected next shows that
    // the call replaces them instead of adding to them.
    line->SmoothedPoints(curve);
    ASSERT_EQ(curve.size(), static_cast<size_t>(2 * LineRenderer::kMaxSubdivisions + 1))
        << "subdivisions are held to their limit";
    // The three points all lie along (1, 1, 1), and the cross product with that direction is zero
    // just for points on the line through the origin.
    for (const glm::vec3& p : curve)
        EXPECT_NEAR(glm::length(glm::cross(p, glm::vec3(1))), 0.f, 1e-4f)
            << "points on a straight line stay on it";
}

TEST_F(RendererTest, AFileThatIsNoModelIsAnErrorNamingIt) {
    const std::string garbage = ::testing::TempDir() + "tidewick_not_a_model.glb";
    FILE* f = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text begins with the four letters that mark a binary glTF file, so a check of those
    // alone would let it through; what follows is no valid header.
    std::fputs("glTF but not really", f);
    std::fclose(f);
    // A broken file and a missing one must fail alike: a null model, and a message that contains
    // the path.
    for (const std::string& path : {garbage, ::testing::TempDir() + "tidewick_missing.glb"}) {
        std::string error;
        EXPECT_EQ(GltfModel::Load(path, error), nullptr) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
}

// A glTF mesh of several pieces keeps each piece's material: the node gets one child per piece.
// The models the game ships load with their dirt pieces as nodes of their own.
TEST_F(RendererTest, ModelsKeepTheirPiecesMaterialsAndNodes) {
    GltfBuilder builder;
    const glm::vec4 gold{1, 0.8f, 0.15f, 1}, ruby{0.9f, 0.1f, 0.2f, 1};
    const int pair =
        builder.AddMesh("Pair", {{Mesh::Primitive("Cube"), builder.AddMaterial("Gold", gold)},
                                 {Mesh::Primitive("Sphere"), builder.AddMaterial("Ruby", ruby)}});
    builder.AddNode("Trinket", -1, pair, {1, 2, 3});
    const std::string path = ::testing::TempDir() + "tidewick_pieces.glb";
    std::string error;
    ASSERT_TRUE(builder.Write(path, error)) << error;
    auto model = GltfModel::Load(path, error);
    ASSERT_NE(model, nullptr) << error;
    ASSERT_EQ(model->meshes().size(), 1u);
    ASSERT_EQ(model->meshes()[0].size(), 2u);
    // The sphere was given second, so its vertex count in second place shows that the pieces keep
    // their order.
    EXPECT_EQ(model->meshes()[0][1].mesh->vertices.size(), Mesh::Primitive("Sphere")->vertices.size());
    // Instantiate makes an object of the given name and hangs the file's nodes beneath it, so
    // Trinket is its first child.
    Transform& trinket = *model->Instantiate("Model")->transform().GetChild(0);
    EXPECT_EQ(trinket.position(), glm::vec3(1, 2, 3)) << "a position comes back as it was written";
    // The file is read again without the engine's loader. If the writer and the loader both forgot
    // to mirror Z, the position would still come back right, and only the raw numbers would show
    // it.
    tinygltf::TinyGLTF reader;
    tinygltf::Model raw;
    std::string warning;
    ASSERT_TRUE(reader.LoadBinaryFromFile(&raw, &error, &warning, path)) << error;
    EXPECT_EQ(raw.nodes[0].translation, (std::vector<double>{1, 2, -3}))
        << "in the file it stands in glTF's right-handed axes, mirrored along Z";
    ASSERT_EQ(trinket.childCount(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* r = trinket.GetChild(i)->gameObject().GetComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        // The pointers are compared, so the instance must use the model's own mesh and not a copy.
        EXPECT_EQ(r->sharedMesh(), model->meshes()[0][static_cast<size_t>(i)].mesh.get());
        EXPECT_EQ(r->sharedMaterial()->color(), i == 0 ? gold : ruby);
    }

    for (const char* name : {"Wheel", "StrongBox", "Ring", "BigCoin"}) {
        const std::string shipped = std::string(TIDEWICK_ASSET_DIR) + "/Models/" + name + ".glb";
        auto m = GltfModel::Load(shipped, error);
        ASSERT_NE(m, nullptr) << error;
        GameObject* top = m->Instantiate(name);
        // Each of these files has a single root node named like the file, and the dirt pieces are
        // looked for only among that node's direct children.
        ASSERT_EQ(top->transform().childCount(), 1) << name;
        Transform& root = *top->transform().GetChild(0);
        EXPECT_EQ(root.gameObject().name(), name);
        int dirt = 0;
        for (int i = 0; i < root.childCount(); ++i)
            if (root.GetChild(i)->gameObject().name().starts_with("Dirt")) ++dirt;
        EXPECT_GE(dirt, 2) << name << " has separate dirt pieces";
    }
}

namespace {
// Has an Update so that it takes part in each frame, but draws nothing, so it adds nothing to the
// registry's count.
struct Busy : Engine::Component {
    void Update() override {}
};
} // namespace

TEST_F(RendererTest, PooledRenderersFirstSwitchedOnLateJoinWithoutAllocating) {
    // Copies made inactive at set-up, as a pool makes them; their first switch-on comes in play.
    std::vector<GameObject*> pooled;
    for (int i = 0; i < 64; ++i) {
        auto* go = GameObject::Create("Pooled");
        // Switched off before the renderer is added, so the renderer is not enabled on creation
        // and its first enabling falls inside the counted stretch.
        go->SetActive(false);
        go->AddComponent<MeshRenderer>();
        pooled.push_back(go);
    }
    // The level: enough other components that the frame's own lists have their room.
    std::vector<GameObject*> level;
    for (int i = 0; i < 256; ++i) {
        level.push_back(GameObject::Create("Level"));
        level.back()->AddComponent<Busy>();
    }
    // Running frames with 256 components active lets the frame's lists grow well past the 64 that
    // join later. Switching the level off afterwards empties places without the test needing new
    // ones.
    rt->RunFrames(2);
    for (GameObject* go : level)
        go->SetActive(false);
    const size_t listed = RendererRegistry::Current()->size();
    long allocations = 0;
    {
        // The counter lives in its own block around the switching alone, and its result is copied
        // out, so allocations made by the checks below are not included.
        AllocationCount count;
        for (GameObject* go : pooled)
            go->SetActive(true);
        allocations = count.allocations();
    }
    // Confirms that all 64 really joined; otherwise a count of zero allocations would prove
    // nothing.
    EXPECT_EQ(RendererRegistry::Current()->size(), listed + 64);
    EXPECT_EQ(allocations, 0);
}
