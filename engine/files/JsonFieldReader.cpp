/*
 * Fills typed fields from JSON and turns them back into JSON, both driven by the same VisitFields
 * declarations. Read pushes a frame for a JSON object, Visit looks up one field in the top frame,
 * and ReadValue converts it by kind, calling itself for array elements and pushing another frame
 * for a record. A frame remembers the names asked for, so leftover keys can be reported once the
 * visit ends. Asset references are loaded on the spot, while scene references are queued in
 * sceneRefs_. The first problem throws a FileError, and fields read before it keep their new
 * values.
 */
#include "engine/files/JsonFieldReader.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/core/FileError.h"
#include "engine/scene/GameObject.h"

namespace Engine {

using nlohmann::json;

// The list of scene references is borrowed and must outlive the reader; it may be null when no
// scene reference is allowed.
JsonFieldReader::JsonFieldReader(std::string file, std::string objectPath, std::vector<SceneRef>* sceneRefs)
    : file_(std::move(file)), objectPath_(std::move(objectPath)), sceneRefs_(sceneRefs) {}

void JsonFieldReader::Fail(const std::string& field, const std::string& problem) const {
    throw FileError(file_, objectPath_, field, problem);
}

void JsonFieldReader::Read(const std::function<void(FieldVisitor&)>& visit, const json& data,
                           std::set<std::string> ignored) {
    if (!data.is_object()) Fail("", "expected a JSON object");
    // The ignored names start out as seen, so they pass the check for unknown keys below.
    stack_.push_back({&data, std::move(ignored), ""});
    visit(*this);
    Frame frame = std::move(stack_.back());
    stack_.pop_back();
    // This has to wait until the visit is over, since only then are all the declared names known.
    for (auto& [key, value] : data.items())
        if (!frame.seen.count(key)) Fail(frame.prefix + key, "unknown field");
}

void JsonFieldReader::Visit(const char* name, const FieldRef& field) {
    Frame& frame = stack_.back();
    frame.seen.insert(name);
    auto it = frame.data->find(name);
    // A missing key is no error: the field keeps the value it had, such as a default set in code.
    if (it == frame.data->end()) return;
    // A record pushes onto stack_ during this call, so frame must not be used after it.
    ReadValue(field, *it, frame.prefix + name);
}

float JsonFieldReader::Float(const json& v, const std::string& field) const {
    if (!v.is_number()) Fail(field, "expected a number");
    // Read as a double so that the range is checked before narrowing: 1e39 is a valid double but
    // lies above the float limit of about 3.4e38, so it fails.
    const double d = v.get<double>();
    // Past this a float holds only infinity, which no position, speed or size can use.
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        Fail(field, "the number is too large for this field");
    return static_cast<float>(d);
}

namespace {
bool IsNumberArray(const json& v, size_t n) {
    if (!v.is_array() || v.size() != n) return false;
    for (auto& e : v)
        if (!e.is_number()) return false;
    return true;
}
} // namespace

void JsonFieldReader::ReadValue(const FieldRef& field, const json& v, const std::string& path) {
    switch (field.kind) {
    case FieldKind::Bool:
        if (!v.is_boolean()) Fail(path, "expected true or false");
        *static_cast<bool*>(field.ptr) = v.get<bool>();
        break;
    case FieldKind::Int: {
        // The JSON library counts 2.0 as a floating-point number, so it is refused here although
        // its value is whole.
        if (!v.is_number_integer()) Fail(path, "expected an integer");
        // A number past the field's range would otherwise be cut down to some other value.
        bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= uint64_t(INT32_MAX)
                                           : v.get<int64_t>() >= INT32_MIN && v.get<int64_t>() <= INT32_MAX;
        // The parser stores non-negative integers as unsigned, hence the two comparisons:
        // 3000000000 is above 2147483647 and fails, while -5 takes the signed one and fits.
        if (!fits) Fail(path, "the number does not fit a 32-bit integer");
        *static_cast<int*>(field.ptr) = v.get<int>();
        break;
    }
    case FieldKind::Int64:
        if (!v.is_number_integer()) Fail(path, "expected an integer");
        // Only the unsigned form can be out of range: 9223372036854775808 is one above the limit
        // and would turn negative when read as signed.
        if (v.is_number_unsigned() && v.get<uint64_t>() > uint64_t(INT64_MAX))
            Fail(path, "the number does not fit a 64-bit integer");
        *static_cast<int64_t*>(field.ptr) = v.get<int64_t>();
        break;
    case FieldKind::Float: *static_cast<float*>(field.ptr) = Float(v, path); break;
    case FieldKind::Double:
        if (!v.is_number()) Fail(path, "expected a number");
        *static_cast<double*>(field.ptr) = v.get<double>();
        break;
    case FieldKind::String:
        if (!v.is_string()) Fail(path, "expected a string");
        *static_cast<std::string*>(field.ptr) = v.get<std::string>();
        break;
    case FieldKind::Vec2:
        if (!IsNumberArray(v, 2)) Fail(path, "expected [x, y]");
        *static_cast<glm::vec2*>(field.ptr) = {Float(v[0], path), Float(v[1], path)};
        break;
    case FieldKind::Vec3:
        if (!IsNumberArray(v, 3)) Fail(path, "expected [x, y, z]");
        *static_cast<glm::vec3*>(field.ptr) = {Float(v[0], path), Float(v[1], path), Float(v[2], path)};
        break;
    case FieldKind::Vec4:
        if (!IsNumberArray(v, 4)) Fail(path, "expected [x, y, z, w]");
        *static_cast<glm::vec4*>(field.ptr) = {Float(v[0], path), Float(v[1], path), Float(v[2], path),
                                               Float(v[3], path)};
        break;
    case FieldKind::Quat:
        // The count of numbers alone decides the form: three are Euler angles, four are a
        // quaternion.
        if (IsNumberArray(v, 3)) {
            *static_cast<glm::quat*>(field.ptr) =
                EulerToQuat({Float(v[0], path), Float(v[1], path), Float(v[2], path)});
        } else if (IsNumberArray(v, 4)) {
            // The file puts w last but the glm constructor takes it first, so v[3] leads.
            const glm::quat q(Float(v[3], path), Float(v[0], path), Float(v[1], path), Float(v[2], path));
            // A zero quaternion has no direction; normalising it would fill the rotation with NaN.
            if (glm::dot(q, q) <= 0.f) Fail(path, "a quaternion of zero length is no rotation");
            *static_cast<glm::quat*>(field.ptr) = glm::normalize(q);
        } else {
            Fail(path, "expected Euler angles [x, y, z] or a quaternion [x, y, z, w]");
        }
        break;
    case FieldKind::Enum: {
        int value = 0;
        if (v.is_string()) {
            // An enumeration without EnumTraits has an empty member list, so no name matches and
            // its files must use numbers.
            const int* found = field.enumInfo->ValueOf(v.get<std::string>());
            if (!found)
                Fail(path, "'" + v.get<std::string>() + "' is not a member of " + field.enumInfo->typeName);
            value = *found;
        } else if (v.is_number_integer()) {
            if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(INT32_MAX)
                                       : v.get<int64_t>() < INT32_MIN || v.get<int64_t>() > INT32_MAX)
                Fail(path, "the number does not fit a 32-bit integer");
            value = v.get<int>();
        } else {
            Fail(path, "expected a member name or a number");
        }
        // The write must be as wide as the enumeration itself; four bytes written to a one-byte
        // field would overwrite its neighbours.
        switch (field.enumInfo->size) {
        case 1: *static_cast<int8_t*>(field.ptr) = static_cast<int8_t>(value); break;
        case 2: *static_cast<int16_t*>(field.ptr) = static_cast<int16_t>(value); break;
        case 8: *static_cast<int64_t*>(field.ptr) = value; break;
        default: *static_cast<int32_t*>(field.ptr) = value; break;
        }
        break;
    }
    case FieldKind::Ref: {
        if (v.is_null()) {
            field.refInfo->assign(field.ptr, nullptr);
            break;
        }
        if (!v.is_string()) Fail(path, "expected a reference path or null");
        std::string target = v.get<std::string>();
        if (field.refInfo->isAsset) {
            Object* asset = nullptr;
            try {
                // This may read further files before it returns. In a cycle it can hand back an
                // asset whose fields are still being read, so the pointer is only stored here and
                // its content not used.
                asset = field.refInfo->loadAsset(target);
            } catch (const FileError& e) {
                // The two cases are told apart by message text, so this wording must match the one
                // AssetDatabase throws.
                bool missing = std::string(e.what()).find("no such asset") != std::string::npos;
                Fail(path, std::string(missing ? "reference leads nowhere: "
                                               : "the asset it refers to is broken: ") +
                               e.what());
            }
            if (!asset || !field.refInfo->assign(field.ptr, asset))
                Fail(path, "'" + target + "' has the wrong type");
        } else {
            if (!sceneRefs_) Fail(path, "a data asset cannot refer to scene objects");
            // Only the address of the field is noted, so the object or vector that holds it must
            // not move until the reference is resolved.
            sceneRefs_->push_back({field.ptr, field.refInfo, target, objectPath_, path});
        }
        break;
    }
    case FieldKind::Array: {
        if (!v.is_array()) Fail(path, "expected an array");
        // Sized once before any element is read, so element addresses hold for the whole loop.
        // Elements that were already there keep their values for keys the file leaves out.
        field.arrayInfo->resize(field.ptr, v.size());
        for (size_t i = 0; i < v.size(); ++i)
            ReadValue(field.arrayInfo->element(field.ptr, i), v[i], path + "[" + std::to_string(i) + "]");
        break;
    }
    case FieldKind::Record: {
        if (!v.is_object()) Fail(path, "expected an object");
        // The prefix gives nested fields their full path in messages: in element 2 of "waves", the
        // field "speed" is reported as "waves[2].speed".
        stack_.push_back({&v, {}, path + "."});
        field.recordInfo->visit(field.ptr, *this);
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        for (auto& [key, value] : v.items())
            if (!frame.seen.count(key)) Fail(path + "." + key, "unknown field");
        break;
    }
    }
}

namespace {
// Walks up the parents and puts each name in front: Cup under Table under Room gives
// "Room/Table/Cup".
std::string ObjectPathOf(const GameObject& go) {
    std::string path = go.name();
    for (Transform* t = go.transform().parent(); t; t = t->parent())
        path = t->gameObject().name() + "/" + path;
    return path;
}
} // namespace

void JsonFieldWriter::Visit(const char* name, const FieldRef& field) { (*out_)[name] = Value(field); }

// Gives each kind a form that ReadValue accepts.
json JsonFieldWriter::Value(const FieldRef& field) {
    switch (field.kind) {
    case FieldKind::Bool: return *static_cast<bool*>(field.ptr);
    case FieldKind::Int: return *static_cast<int*>(field.ptr);
    case FieldKind::Int64: return *static_cast<int64_t*>(field.ptr);
    // The JSON library stores this as a double, so 0.1f comes out as roughly 0.100000001.
    case FieldKind::Float: return *static_cast<float*>(field.ptr);
    case FieldKind::Double: return *static_cast<double*>(field.ptr);
    case FieldKind::String: return *static_cast<std::string*>(field.ptr);
    case FieldKind::Vec2: {
        auto& p = *static_cast<glm::vec2*>(field.ptr);
        return json::array({p.x, p.y});
    }
    case FieldKind::Vec3: {
        auto& p = *static_cast<glm::vec3*>(field.ptr);
        return json::array({p.x, p.y, p.z});
    }
    case FieldKind::Vec4: {
        auto& p = *static_cast<glm::vec4*>(field.ptr);
        return json::array({p.x, p.y, p.z, p.w});
    }
    case FieldKind::Quat: {
        // A rotation is written as three Euler angles even if its file gave a quaternion.
        glm::vec3 e = QuatToEuler(*static_cast<glm::quat*>(field.ptr));
        return json::array({e.x, e.y, e.z});
    }
    case FieldKind::Enum: {
        int value = 0;
        switch (field.enumInfo->size) {
        case 1: value = *static_cast<int8_t*>(field.ptr); break;
        case 2: value = *static_cast<int16_t*>(field.ptr); break;
        case 8: value = static_cast<int>(*static_cast<int64_t*>(field.ptr)); break;
        default: value = *static_cast<int32_t*>(field.ptr); break;
        }
        // If two members share a value, the one listed first gives the name; a value without a
        // name is written as its number.
        if (auto* n = field.enumInfo->NameOf(value)) return std::string(*n);
        return value;
    }
    case FieldKind::Ref: {
        Object* target = field.refInfo->get(field.ptr);
        if (!target) return nullptr;
        if (auto* asset = dynamic_cast<Asset*>(target)) return asset->path();
        if (auto* go = dynamic_cast<GameObject*>(target)) return ObjectPathOf(*go);
        // A component is written as the path of its object; the field's type tells which component
        // is meant.
        if (auto* c = dynamic_cast<Component*>(target)) return ObjectPathOf(c->gameObject());
        return nullptr;
    }
    case FieldKind::Array: {
        // Made an array explicitly, so that an empty vector is written as [] and not as null.
        json arr = json::array();
        size_t n = field.arrayInfo->size(field.ptr);
        for (size_t i = 0; i < n; ++i)
            arr.push_back(Value(field.arrayInfo->element(field.ptr, i)));
        return arr;
    }
    case FieldKind::Record: {
        json obj = json::object();
        // A writer of its own puts the record's fields into obj, apart from the names of the
        // enclosing object.
        JsonFieldWriter w(obj);
        field.recordInfo->visit(field.ptr, w);
        return obj;
    }
    }
    // Reached only when kind holds none of the FieldKind values.
    return nullptr;
}

} // namespace Engine
