/*
 * Loads scenes, templates and data assets from JSON and checks both what arrives in the objects
 * and what a broken file reports. The small component and asset types below list their fields in
 * VisitFields, and the file code reads, checks and dumps them through that list once RegisterTypes
 * has tied each type to the name used in JSON. FileTest makes its runtime at once and reads ready
 * fixtures. BadFileTest first writes its own files, then starts a runtime that looks in that
 * folder ahead of the fixtures. The JsonFile tests call the parser directly, with no runtime.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/core/FileError.h"
#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "engine/files/AssetDatabase.h"
#include "engine/files/FieldVisitor.h"
#include "engine/files/JsonFile.h"
#include "engine/files/Prefab.h"
#include "engine/files/SceneBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Objects.h"
#include "engine/scene/SceneManager.h"
#include "tests/engine/TestRuntime.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace CoreFileTest {
enum class Bait { Worm, Magnet, Coin };
}
// Ties each member to the text that stands for it in JSON, so a file says "Magnet" and a dump
// gives "Magnet" back, not 1. A new member of Bait needs an entry here too.
ENGINE_ENUM(CoreFileTest::Bait, {"Worm", 0}, {"Magnet", 1}, {"Coin", 2})

namespace CoreFileTest {
namespace {

// An asset that can refer to another of its own type, which lets the tests build chains and cycles
// through next.
struct Data : DataAsset {
    int value = 0;
    std::string label;
    Ref<Data> next;
    // Counts OnLoaded calls. It is not in VisitFields, so no file can set it, and a value of 1
    // shows that sharing an asset does not run the hook again.
    int loadedCalls = 0;
    void VisitFields(FieldVisitor& v) override {
        v.Field("value", value);
        v.Field("label", label);
        v.Field("next", next);
    }
    void OnLoaded() override { ++loadedCalls; }
};

// A second asset type, needed to check that a load by type filters a folder and that asking for
// the wrong type fails.
struct OtherData : DataAsset {
    float weight = 0;
    void VisitFields(FieldVisitor& v) override { v.Field("weight", weight); }
};

struct Marker : Component {
    std::string id;
    void VisitFields(FieldVisitor& v) override { v.Field("id", id); }
};

// A plain record with no engine base class: its VisitFields is not an override, and it is reached
// only as a field inside Fields, alone or in a vector. Errors inside it carry the outer name as
// well, as in "record.depht".
struct Depth {
    int depth = 0;
    // The default is visible on purpose: a record in a file that leaves out name must still read
    // "unnamed" after loading.
    std::string name = "unnamed";
    void VisitFields(FieldVisitor& v) {
        v.Field("depth", depth);
        v.Field("name", name);
    }
};

// Holds one field of each kind the scene tests cover: scalars, text, vector, enum, array, record,
// array of records, and references to an object, a component, a transform and an asset. The
// strings in VisitFields are the JSON keys, so renaming one breaks the fixtures and the bad-file
// table.
struct Fields : Component {
    int count = 0;
    float speed = 0;
    bool on = false;
    std::string title;
    glm::vec3 offset{0};
    Bait bait = Bait::Worm;
    std::vector<int> steps;
    Depth record;
    std::vector<Depth> records;
    Ref<GameObject> target;
    Ref<Marker> marker;
    Ref<Transform> anchor;
    Ref<Data> data;
    void VisitFields(FieldVisitor& v) override {
        v.Field("count", count);
        v.Field("speed", speed);
        v.Field("on", on);
        v.Field("title", title);
        v.Field("offset", offset);
        v.Field("bait", bait);
        v.Field("steps", steps);
        v.Field("record", record);
        v.Field("records", records);
        v.Field("target", target);
        v.Field("marker", marker);
        v.Field("anchor", anchor);
        v.Field("data", data);
    }
};

struct Turn : Component {
    // glm takes w first here, so this is the identity rotation. The ZeroQuaternion case tries to
    // replace it with four zeros, which have no direction to normalize.
    glm::quat turn{1, 0, 0, 0};
    void VisitFields(FieldVisitor& v) override { v.Field("turn", turn); }
};

// Sits on several objects of the winch template with targets that cross each other, so a copy
// whose references lead outside itself is noticed. The number power is what an override changes.
struct Pointer : Component {
    Ref<GameObject> target;
    int power = 0;
    void VisitFields(FieldVisitor& v) override {
        v.Field("target", target);
        v.Field("power", power);
    }
};

// Both fixtures call this before each of their tests, so within one process the same names are
// registered repeatedly. The names must match the "type" values in the JSON.
void RegisterTypes() {
    TypeRegistry::Asset<Data>("CoreTestData");
    TypeRegistry::Asset<OtherData>("CoreTestOtherData");
    TypeRegistry::Component<Marker>("CoreTestMarker");
    TypeRegistry::Component<Fields>("CoreTestFields");
    TypeRegistry::Component<Pointer>("CoreTestPointer");
    TypeRegistry::Component<Turn>("CoreTestTurn");
}

// Follows a path below root, such as "Drum/Cable", and gives null when nothing is there. The root
// itself must not be null.
GameObject* Child(GameObject* root, const std::string& path) {
    Transform* t = root->transform().Find(path);
    return t ? &t->gameObject() : nullptr;
}

class FileTest : public ::testing::Test {
protected:
    // The types are registered before the runtime is made, so their names are known by the time a
    // file is loaded.
    void SetUp() override {
        RegisterTypes();
        rt = MakeTestRuntime();
    }
    std::unique_ptr<Runtime> rt;
};

TEST_F(FileTest, ASceneFileSetsEveryKindOfField) {
    Scene* scene = rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    ASSERT_EQ(scene->rootCount(), 4);
    GameObject* boat = Objects::Find("Boat");
    ASSERT_TRUE(boat);
    EXPECT_EQ(boat->tag(), "Player");
    EXPECT_EQ(boat->layer(), 3);
    EXPECT_NEAR(boat->transform().position().z, 3.f, 1e-5f);
    EXPECT_NEAR(boat->transform().localEulerAngles().y, 90.f, 1e-3f);
    EXPECT_NEAR(boat->transform().localScale().x, 2.f, 1e-6f);

    auto* f = boat->GetComponent<Fields>();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->count, 7);
    EXPECT_FLOAT_EQ(f->speed, 2.5f);
    EXPECT_TRUE(f->on);
    EXPECT_EQ(f->title, "Rusty");
    EXPECT_EQ(f->offset, glm::vec3(1, -2, 0.5f));
    EXPECT_EQ(f->bait, Bait::Magnet);
    EXPECT_EQ(f->steps, (std::vector<int>{3, 1, 4}));
    EXPECT_EQ(f->record.depth, 12);
    EXPECT_EQ(f->record.name, "deep");
    ASSERT_EQ(f->records.size(), 2u);
    EXPECT_EQ(f->records[0].name, "unnamed") << "a field the file leaves out keeps its default";
    EXPECT_EQ(f->records[1].name, "second");

    GameObject* dock = Objects::Find("Dock");
    // The target was written as a path, and must be the very object found by walking down from
    // Dock, not merely one of the same name.
    EXPECT_EQ(f->target.Get(), Child(dock, "Crane/Hook"));
    ASSERT_TRUE(f->marker);
    EXPECT_EQ(f->marker->id, "crane");
    EXPECT_EQ(f->anchor.Get(), &dock->transform());
    ASSERT_TRUE(f->data);
    EXPECT_EQ(f->data->value, 42);

    // A reference may lead to an inactive object and a disabled component still gets its fields.
    auto* buoy = Objects::Find("Buoy")->GetComponent<Fields>();
    EXPECT_FALSE(buoy->enabled());
    EXPECT_EQ(buoy->target.Get(), Child(boat, "Cabin"));
    EXPECT_FALSE(buoy->target->activeSelf());
}

// The way back from objects to JSON. References turn into text again: an object or transform into
// its path from the root, as in "Dock/Crane/Hook", and an asset into its file path.
TEST_F(FileTest, DumpedFieldsMatchTheFile) {
    rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    auto dump = SceneBuilder::DumpFields(*Objects::Find("Boat")->GetComponent<Fields>());
    EXPECT_EQ(dump["type"], "CoreTestFields");
    EXPECT_EQ(dump["bait"], "Magnet");
    EXPECT_EQ(dump["steps"], nlohmann::json::array({3, 1, 4}));
    EXPECT_EQ(dump["record"]["name"], "deep");
    EXPECT_EQ(dump["target"], "Dock/Crane/Hook");
    EXPECT_EQ(dump["anchor"], "Dock");
    EXPECT_EQ(dump["data"], "Data/CoreShared.asset.json");
}

TEST_F(FileTest, ADataAssetIsLoadedOnceAndShared) {
    rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    Data* fromBoat = Objects::Find("Boat")->GetComponent<Fields>()->data.Get();
    Data* fromBuoy = Objects::Find("Buoy")->GetComponent<Fields>()->data.Get();
    Data* direct = rt->Assets().Load<Data>("Data/CoreShared.asset.json");
    // Two scene references and one direct load must give the same pointer, and OnLoaded must have
    // run once for all three.
    EXPECT_EQ(fromBoat, fromBuoy);
    EXPECT_EQ(fromBoat, direct);
    EXPECT_EQ(direct->loadedCalls, 1);
    EXPECT_EQ(direct->name(), "CoreShared");
    EXPECT_EQ(direct->path(), "Data/CoreShared.asset.json");
    // Loading in Single mode replaces the scene, so these are new components, yet their reference
    // must lead to the asset object from before.
    rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    EXPECT_EQ(Objects::Find("Boat")->GetComponent<Fields>()->data.Get(), direct) << "alive for the whole run";
    EXPECT_THROW(rt->Assets().Load<OtherData>("Data/CoreShared.asset.json"), FileError);
}

// A names B and B names A. Loading can end only if the reference back to A finds the copy already
// being made; a fresh copy for each reference would go on forever.
TEST_F(FileTest, DataAssetsMayReferToEachOther) {
    Data* a = rt->Assets().Load<Data>("Data/CoreCycleA.asset.json");
    ASSERT_TRUE(a && a->next);
    EXPECT_EQ(a->next->label, "b");
    EXPECT_EQ(a->next->next.Get(), a);
    EXPECT_EQ(a->loadedCalls, 1);
    EXPECT_EQ(rt->Assets().Load<Data>("Data/CoreCycleB.asset.json"), a->next.Get());
}

TEST_F(FileTest, AResourceFolderListsItsAssetsByType) {
    auto data = rt->Assets().LoadAll<Data>("CoreTest");
    std::vector<std::string> labels;
    for (auto* d : data)
        labels.push_back(d->label);
    // The order counts as well as the contents: the pointers data[0] and data[1] below rely on
    // alpha coming before beta.
    EXPECT_EQ(labels, (std::vector<std::string>{"alpha", "beta", "delta"}));
    auto other = rt->Assets().LoadAll<OtherData>("CoreTest");
    ASSERT_EQ(other.size(), 1u);
    EXPECT_FLOAT_EQ(other[0]->weight, 3.5f);
    // Asking for the base type returns both kinds together: three Data and one OtherData.
    EXPECT_EQ(rt->Assets().LoadAll<DataAsset>("CoreTest").size(), 4u);
    EXPECT_EQ(data[1]->next.Get(), data[0]) << "a reference inside the folder finds the same copy";
    // The folder name given to LoadAll leaves out "Resources/", while Load takes the full path.
    // Both routes must end at the same cached object.
    EXPECT_EQ(rt->Assets().Load<Data>("Resources/CoreTest/Alpha.asset.json"), data[0]);
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_TRUE(rt->Assets().LoadAll<Data>("CoreNoSuchFolder").empty());
}

TEST_F(FileTest, EachCopyOfATemplatePointsIntoItself) {
    SceneManager::CreateScene("Copies");
    auto* prefab = rt->Assets().Load<Prefab>("Prefabs/CoreWinch.prefab.json");
    ASSERT_TRUE(prefab);
    EXPECT_EQ(prefab->rootName(), "Winch");
    GameObject* first = Objects::Instantiate(*prefab);
    GameObject* second = Objects::Instantiate(*prefab, {5, 0, 0}, glm::quat(1, 0, 0, 0));
    ASSERT_NE(first, second);
    // In each copy the root points to the drum, the drum back to the root and the cable to itself.
    // Checking both copies shows that references are resolved per copy: if they were looked up by
    // name across the scene, the second could point into the first.
    for (GameObject* copy : {first, second}) {
        GameObject* drum = Child(copy, "Drum");
        GameObject* cable = Child(copy, "Drum/Cable");
        ASSERT_TRUE(drum && cable);
        EXPECT_EQ(copy->GetComponent<Pointer>()->target.Get(), drum);
        EXPECT_EQ(drum->GetComponent<Pointer>()->target.Get(), copy);
        EXPECT_EQ(cable->GetComponent<Pointer>()->target.Get(), cable);
        EXPECT_TRUE(cable->GetComponent<Pointer>()->isActiveAndEnabled());
    }
    EXPECT_NEAR(second->transform().position().x, 5.f, 1e-6f);

    // Under a parent, the whole copy joins the parent's scene.
    Scene* other = SceneManager::CreateScene("Other");
    auto* holder = GameObject::Create("Holder", *other);
    GameObject* third = Objects::Instantiate(*prefab, &holder->transform());
    EXPECT_EQ(third->transform().parent(), &holder->transform());
    // Holder lives in a scene other than the first two copies, so every object of the subtree is
    // checked, not just its root.
    for (GameObject* g : third->Subtree())
        EXPECT_EQ(g->scene(), other) << g->name();
}

TEST_F(FileTest, ASceneInstanceOfATemplateTakesItsOverrides) {
    rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    GameObject* winch = Objects::Find("WinchB");
    ASSERT_TRUE(winch);
    EXPECT_NEAR(winch->transform().position().x, 10.f, 1e-6f);
    GameObject* drum = Child(winch, "Drum");
    ASSERT_TRUE(drum);
    // The override reaches into a child and changes one number. The root's own power stays 1, and
    // the references checked below must still lead inside this instance.
    EXPECT_EQ(drum->GetComponent<Pointer>()->power, 9);
    EXPECT_EQ(winch->GetComponent<Pointer>()->power, 1)
        << "what the overrides leave alone keeps the template's value";
    EXPECT_EQ(winch->GetComponent<Pointer>()->target.Get(), drum);
    EXPECT_EQ(drum->GetComponent<Pointer>()->target.Get(), winch);
    EXPECT_EQ(drum->scene(), SceneManager::GetActiveScene());
}

// Bad files, written to a folder of their own in front of the fixtures.
class BadFileTest : public ::testing::Test {
protected:
    // Makes only the folder, not the runtime: a test writes its files first and then calls Start.
    // The process id keeps test processes running side by side apart, and the first remove_all
    // clears what an earlier run with the same id may have left.
    void SetUp() override {
        RegisterTypes();
        dir = fs::temp_directory_path() / ("tidewick-core-bad-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "Scenes");
        fs::create_directories(dir / "Data");
    }
    void TearDown() override {
        // The runtime goes first, so nothing of it is still alive when its files are deleted.
        rt.reset();
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Start. No folders are made here: rel must lie in one that exists, such as Scenes or Data.
    void Write(const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; }
    void Start() {
        RuntimeOptions o;
        // The written folder stands first, but the fixtures stay reachable, since some bad scenes
        // name files from there, such as the winch template.
        o.assetRoots = {dir.string(), TIDEWICK_FIXTURE_DIR, TIDEWICK_ASSET_DIR};
        rt = MakeTestRuntime(o);
    }
    fs::path dir;
    std::unique_ptr<Runtime> rt;
};

// One broken file and the error expected from it. The object path and field must match exactly,
// while problem need only occur in the message. An empty objectPath means the error comes before
// an object can be named, as when the JSON itself cannot be parsed; field is then often a path
// from the document's top, as in "objects[0].name".
struct BadCase {
    const char* name;
    const char* json;
    const char* objectPath;
    const char* field;
    const char* problem;
};

// Each name becomes part of a file name, so names must be unique. The large numbers sit just past
// a type's range: 4294967296 is 2^32 and would wrap to 0 in 32 bits, which as a layer would look
// valid; 1e39 fits a double but not a float, whose limit is about 3.4e38; 1e400 does not even fit
// a double.
const BadCase kBadScenes[] = {
    {"UnknownType",
     R"({"objects": [{"name": "Root", "children": [{"name": "Kid", "components": [{"type": "CoreNoSuchThing"}]}]}]})",
     "Root/Kid", "components[0]", "CoreNoSuchThing"},
    {"UnknownField",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "cuont": 3}]}]})",
     "Root (CoreTestFields)", "cuont", "unknown field"},
    {"UnknownRecordField",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "record": {"depht": 1}}]}]})",
     "Root (CoreTestFields)", "record.depht", "unknown field"},
    {"UnknownObjectKey", R"({"objects": [{"name": "Root", "colour": "red"}]})", "Root", "colour",
     "unknown field"},
    {"WrongKind",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "count": "seven"}]}]})",
     "Root (CoreTestFields)", "count", "integer"},
    {"IntegerOutOfRange",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "count": 4294967296}]}]})",
     "Root (CoreTestFields)", "count", "32-bit"},
    {"WrongKindInArray",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "steps": [1, "x"]}]}]})",
     "Root (CoreTestFields)", "steps[1]", "integer"},
    {"WrongVector",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "offset": [1, 2]}]}]})",
     "Root (CoreTestFields)", "offset", "[x, y, z]"},
    {"NotAnEnumMember",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "bait": "Boot"}]}]})",
     "Root (CoreTestFields)", "bait", "Boot"},
    {"NameNotAString", R"({"objects": [{"name": 5}]})", "", "name", "string"},
    {"DanglingRef",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "target": "Nowhere/Else"}]}]})",
     "Root (CoreTestFields)", "target", "Nowhere/Else"},
    {"RefToMissingComponent",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "marker": "Root"}]}]})",
     "Root (CoreTestFields)", "marker", "no component"},
    {"DanglingAssetRef",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "data": "Data/CoreMissing.asset.json"}]}]})",
     "Root (CoreTestFields)", "data", "Data/CoreMissing.asset.json"},
    {"AssetRefOfTheWrongType",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "data": "Resources/CoreTest/Gamma.asset.json"}]}]})",
     "Root (CoreTestFields)", "data", "Gamma"},
    {"OverrideOfNoChild",
     R"({"objects": [{"prefab": "Prefabs/CoreWinch.prefab.json", "name": "W", "overrides": {"Nope": {}}}]})",
     "W", "overrides.Nope", "no such child"},
    {"BrokenJson", R"({"objects": [{"name": "Root",)", "", "objects[0]", "broken JSON"},
    {"NumberPastADouble",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "speed": 1e400}]}]})", "",
     "objects[0].components[0].speed", "1e400 is too large"},
    {"NumberPastAFloat",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "speed": -1e300}]}]})",
     "Root (CoreTestFields)", "speed", "too large"},
    {"VectorPastAFloat", R"({"objects": [{"name": "Root", "position": [0, 1e39, 0]}]})", "Root", "position",
     "too large"},
    {"KeyGivenTwice", R"({"objects": [{"name": "Root", "components": [], "name": "Again"}]})", "",
     "objects[0].name", "twice"},
    {"LayerPastAnInt", R"({"objects": [{"name": "Root", "layer": 4294967296}]})", "Root", "layer", "0 to 31"},
    {"ZeroQuaternion",
     R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestTurn", "turn": [0, 0, 0, 0]}]}]})",
     "Root (CoreTestTurn)", "turn", "zero length"},
};

// The scene name "CoreBadWrongKind" stands for the file "Scenes/CoreBadWrongKind.scene.json", and
// the error must give that relative path, not the place in the temporary folder.
TEST_F(BadFileTest, ABadSceneFileNamesTheFileTheObjectAndTheField) {
    for (const BadCase& c : kBadScenes)
        Write(std::string("Scenes/CoreBad") + c.name + ".scene.json", c.json);
    Start();
    for (const BadCase& c : kBadScenes) {
        SCOPED_TRACE(c.name);
        std::string file = std::string("Scenes/CoreBad") + c.name + ".scene.json";
        try {
            // Additive loading does not clear away earlier scenes, so a half-built one left by any
            // case would show in the scene count below.
            rt->Scenes().LoadNow(std::string("CoreBad") + c.name, LoadSceneMode::Additive);
            ADD_FAILURE() << "loaded without complaint";
        } catch (const FileError& e) {
            std::string msg = e.what();
            EXPECT_NE(msg.find(file), std::string::npos) << msg;
            EXPECT_EQ(e.file(), file);
            EXPECT_EQ(e.objectPath(), c.objectPath) << msg;
            EXPECT_EQ(e.field(), c.field) << msg;
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
            // For an empty objectPath this search succeeds at position 0, so it tests nothing in
            // those cases; the exact comparison above does.
            EXPECT_NE(msg.find(c.objectPath), std::string::npos) << msg;
            EXPECT_NE(msg.find(c.field), std::string::npos) << msg;
        } catch (const std::exception& e) {
            // Any other exception is turned into a failure of this case alone, so the remaining
            // cases still run.
            ADD_FAILURE() << "not a FileError: " << e.what();
        }
        EXPECT_EQ(SceneManager::sceneCount(), 0) << "nothing of a broken file is left loaded";
    }
}

TEST_F(BadFileTest, ABadDataAssetNamesTheFileAndTheField) {
    // For an asset the object path is just its type name. It is empty while the type is not yet
    // known, either because "type" is missing or unknown or because parsing already failed on
    // 1e400. The value 3e9 is whole but lies past 2147483647, the largest 32-bit int.
    const BadCase cases[] = {
        {"UnknownDataType", R"({"type": "CoreNoSuchData", "value": 1})", "", "type", "CoreNoSuchData"},
        {"NoType", R"({"value": 1})", "", "type", "type"},
        {"WrongKindInAsset", R"({"type": "CoreTestData", "value": "many"})", "CoreTestData", "value",
         "integer"},
        {"UnknownAssetField", R"({"type": "CoreTestData", "valeu": 1})", "CoreTestData", "valeu",
         "unknown field"},
        {"DanglingInAsset", R"({"type": "CoreTestData", "next": "Data/CoreGone.asset.json"})", "CoreTestData",
         "next", "Data/CoreGone.asset.json"},
        {"NumberPastADoubleInAsset", R"({"type": "CoreTestData", "value": 1e400})", "", "value", "too large"},
        {"IntegerPastAnInt", R"({"type": "CoreTestData", "value": 3e9})", "CoreTestData", "value", "integer"},
    };
    for (const BadCase& c : cases)
        Write(std::string("Data/CoreBad") + c.name + ".asset.json", c.json);
    Start();
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = std::string("Data/CoreBad") + c.name + ".asset.json";
        try {
            rt->Assets().Load<Data>(file);
            ADD_FAILURE() << "loaded without complaint";
        } catch (const FileError& e) {
            std::string msg = e.what();
            EXPECT_EQ(e.file(), file) << msg;
            EXPECT_EQ(e.objectPath(), c.objectPath) << msg;
            EXPECT_EQ(e.field(), c.field) << msg;
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg;
        }
        // The second load must fail like the first. Had the first left its unfinished object in
        // the cache, this call would return it.
        EXPECT_THROW(rt->Assets().Load<Data>(file), FileError) << "a failed asset is not cached half-made";
    }
}

TEST_F(BadFileTest, HostileFilesAreFileErrorsNotCrashes) {
    // 100000 open brackets with their closing ones: a parser that calls itself for each level
    // without a limit could run out of stack here.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // A name of over 5000 characters is past the usual limit of 255, so the system answers with an
    // error rather than a plain "not found", and std::filesystem calls may throw their own
    // exception for it.
    const std::string longName = "Data/" + std::string(5000, 'a') + ".asset.json";
    // A folder with the name of an asset: it exists, so a check for existence alone would accept
    // it.
    fs::create_directories(dir / "Data/CoreFolder.asset.json");
    // Owns its strings, unlike BadCase, because several are put together at run time and a plain
    // pointer into such a temporary would dangle.
    struct Case {
        std::string name, json, objectPath, field, problem;
    };
    const Case cases[] = {
        {"DeepValue",
         R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "steps": )" + deep +
             "}]}]}",
         "", "objects[0].components[0].steps[0][0][0]", "nested deeper than 256"},
        {"LongReference",
         R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "data": ")" + longName +
             "\"}]}]}",
         "Root (CoreTestFields)", "data", "reference leads nowhere"},
        {"LongTemplate",
         R"({"objects": [{"prefab": "Prefabs/)" + std::string(5000, 'b') + R"(.prefab.json"}]})",
         "Prefabs/" + std::string(5000, 'b') + ".prefab.json", "prefab", "reference leads nowhere"},
        {"FolderAsset",
         R"({"objects": [{"name": "Root", "components": [{"type": "CoreTestFields", "data": "Data/CoreFolder.asset.json"}]}]})",
         "Root (CoreTestFields)", "data", "is a folder"},
        {"BrokenTemplate", R"({"objects": [{"prefab": "Data/CoreBroken.prefab.json"}]})",
         "Data/CoreBroken.prefab.json", "prefab",
         "the template it names is broken: Data/CoreBroken.prefab.json: <file>: field 'scale': the number 1e400"},
    };
    // The fault lies in the template, not in the scene that uses it. The error must still name the
    // scene as its file and carry the template's own message inside.
    Write("Data/CoreBroken.prefab.json", R"({"name": "Broken", "scale": 1e400})");
    for (const Case& c : cases)
        Write("Scenes/CoreHostile" + c.name + ".scene.json", c.json);
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            rt->Scenes().LoadNow("CoreHostile" + c.name, LoadSceneMode::Additive);
            ADD_FAILURE() << "loaded without complaint";
        } catch (const FileError& e) {
            std::string msg = e.what();
            EXPECT_EQ(e.file(), "Scenes/CoreHostile" + c.name + ".scene.json") << msg;
            EXPECT_EQ(e.objectPath(), c.objectPath) << msg;
            // Only the start of the field is compared, since for DeepValue the real path goes on
            // with "[0]" for many more levels. The printed message is cut to 400 characters for
            // the same reason.
            EXPECT_EQ(e.field().substr(0, c.field.size()), c.field) << msg.substr(0, 400);
            EXPECT_NE(msg.find(c.problem), std::string::npos) << msg.substr(0, 400);
        }
    }
    // The same long name and folder again, now loaded directly instead of through a scene's
    // reference, so the error names the asset itself.
    EXPECT_THROW(rt->Assets().Load<Data>(longName), FileError);
    try {
        rt->Assets().Load<Data>("Data/CoreFolder.asset.json");
        ADD_FAILURE() << "a folder loaded as an asset";
    } catch (const FileError& e) {
        EXPECT_EQ(e.file(), "Data/CoreFolder.asset.json");
        EXPECT_NE(std::string(e.what()).find("is a folder"), std::string::npos) << e.what();
    }
}

TEST(JsonFileTest, NestingIsBoundedAtTheStatedDepth) {
    // Builds matched brackets, so nested(3) is "[[[]]]": valid JSON whose only trouble can be its
    // depth.
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_NO_THROW(JsonFile::Parse(nested(JsonFile::kMaxDepth), "ok.json"));
    EXPECT_THROW(JsonFile::Parse(nested(JsonFile::kMaxDepth + 1), "deep.json"), FileError);
    const std::string objects = R"({"a": {"b": [1, {"c": 1e999}]}})";
    try {
        JsonFile::Parse(objects, "where.json");
        ADD_FAILURE() << "a number past a double was read";
    } catch (const FileError& e) {
        // The path is built from keys and indexes on the way down: key a, key b, the second
        // element of the array, then key c.
        EXPECT_EQ(e.field(), "a.b[1].c") << e.what();
        EXPECT_NE(std::string(e.what()).find("line 1"), std::string::npos) << e.what();
    }
    // In turn: empty text, an object never closed, a comma with nothing after it, two values in
    // one text, and an escape JSON does not have.
    for (const char* broken : {"", "{", "[1,]", "{} {}", "\"\\x\""})
        EXPECT_THROW(JsonFile::Parse(broken, "b.json"), FileError) << broken;
}

TEST(JsonFileTest, AFileTooLargeIsRefusedBeforeItIsRead) {
    const fs::path file =
        fs::temp_directory_path() / ("tidewick-huge-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file) << "[";
    // Stretches the file to one byte past the limit without writing its contents. The filler is
    // not valid JSON either, so the "16 MiB" check below is what shows that the size was the
    // reason for refusal.
    fs::resize_file(file, JsonFile::kMaxBytes + 1);
    try {
        JsonFile::Read(file.string(), "Huge.json");
        ADD_FAILURE() << "a file past the limit was read";
    } catch (const FileError& e) {
        // The error carries the name given as the second argument, not the path on disk.
        EXPECT_EQ(e.file(), "Huge.json");
        EXPECT_NE(std::string(e.what()).find("16 MiB"), std::string::npos) << e.what();
    }
    fs::remove(file);
}

// Counts the frames in which it was updated, which shows whether the game kept running through a
// failed load.
struct Heartbeat : Component {
    int beats = 0;
    void Update() override { ++beats; }
};

TEST_F(BadFileTest, AFailedLoadAtRunTimeIsLoggedAndTheGameGoesOn) {
    // The bad value, 1.5 for an integer, sits in a child, below a parent that is itself in order.
    // Neither may be left in the world, which the search for "Half" checks.
    Write(
        "Scenes/CoreBadLater.scene.json",
        R"({"objects": [{"name": "Half", "children": [{"name": "Made", "components": [{"type": "CoreTestFields", "count": 1.5}]}]}]})");
    Start();
    // From here on the failure is expected in the operation and the log, not as an exception out
    // of Frame, which would end the test.
    rt->EndStartup();
    Scene* fields = rt->Scenes().LoadNow("CoreFields", LoadSceneMode::Single);
    auto* heart = GameObject::Create("Heart")->AddComponent<Heartbeat>();
    rt->Frame();
    auto op = SceneManager::LoadSceneAsync("CoreBadLater");
    // The request alone does no loading that can be seen yet; the next frame finishes it, with
    // failure counting as done.
    EXPECT_FALSE(op->isDone());
    rt->Frame();
    ASSERT_TRUE(op->isDone());
    EXPECT_TRUE(op->failed());
    EXPECT_NE(op->error().find("Half/Made (CoreTestFields)"), std::string::npos) << op->error();
    EXPECT_TRUE(Log::Contains("Scenes/CoreBadLater.scene.json"));
    EXPECT_TRUE(Log::Contains("'count'"));
    ASSERT_EQ(SceneManager::sceneCount(), 1);
    // The scene that was active before the failed load must still be there and still be active.
    EXPECT_EQ(SceneManager::GetActiveScene(), fields);
    EXPECT_EQ(Objects::Find("Half"), nullptr);
    EXPECT_TRUE(Objects::Find("Boat"));
    rt->RunFrames(3);
    // One frame before the request, one in which the load fails and three after it: 1 + 1 + 3 = 5,
    // so not even the failing frame skips its updates.
    EXPECT_EQ(heart->beats, 5);
    EXPECT_FALSE(rt->quitRequested());
}

} // namespace
} // namespace CoreFileTest
