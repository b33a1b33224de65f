#include "engine/files/JsonFile.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/FileError.h"
#include "engine/files/BinaryFile.h"

namespace Engine {
namespace {
using nlohmann::json;

// Builds the tree from the parser's events with an explicit stack, so the depth is checked before
// a level is opened, and a fault can be told by where it sits ("objects[2].components[0].speed").
class TreeBuilder {
public:
    TreeBuilder(json& root, const std::string& text, const std::string& file)
        : root_(root), text_(text), file_(file) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool value) { return Put(value); }
    bool number_integer(json::number_integer_t value) { return Put(value); }
    bool number_unsigned(json::number_unsigned_t value) { return Put(value); }
    bool number_float(json::number_float_t value, const json::string_t&) { return Put(value); }
    bool string(json::string_t& value) { return Put(std::move(value)); }
    bool binary(json::binary_t& value) { return Put(std::move(value)); }
    bool start_object(std::size_t) { return Open(json::object()); }
    bool start_array(std::size_t) { return Open(json::array()); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(json::string_t& name) {
        Level& level = open_.back();
        // A later copy of a key would silently win over the first; the designer meant one of them.
        if (level.value->contains(name)) {
            level.key = name;
            Fail("the key appears twice in one object", -1);
        }
        level.key = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string& lastToken, const json::exception& e) {
        const long at = static_cast<long>(std::min(position, text_.size()));
        if (e.id == 406) Fail("the number " + lastToken + " is too large", at);
        std::string what = e.what();
        // The parser's own words, without its class tag.
        if (auto close = what.find("] ");
            what.rfind("[json.exception.", 0) == 0 && close != std::string::npos)
            what = what.substr(close + 2);
        // Syntax errors already carry their line and column.
        Fail("broken JSON: " + what, e.id == 101 ? -1 : at);
    }

private:
    struct Level {
        json* value;
        std::string key;
    };

    json* Insert(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Level& level = open_.back();
        if (level.value->is_array()) {
            level.value->push_back(std::move(value));
            return &level.value->back();
        }
        return &((*level.value)[level.key] = std::move(value));
    }

    bool Put(json value) {
        Insert(std::move(value));
        if (!open_.empty()) open_.back().key.clear();
        return true;
    }

    bool Open(json container) {
        if (open_.size() >= JsonFile::kMaxDepth)
            Fail("values nested deeper than " + std::to_string(JsonFile::kMaxDepth) + " levels", -1);
        json* placed = Insert(std::move(container));
        open_.push_back({placed, {}});
        return true;
    }

    bool Close() {
        open_.pop_back();
        // A finished member is no longer where the parser is.
        if (!open_.empty()) open_.back().key.clear();
        return true;
    }

    // Where the parser is: keys of objects, indices of arrays (the element being read is the
    // next one in the innermost array, the last one in the arrays around it).
    std::string Where() const {
        std::string where;
        // Past a few levels the path says no more than the line does.
        constexpr size_t kShown = 12;
        for (size_t i = 0; i < open_.size(); ++i) {
            if (i == kShown) return where + "...";
            const Level& level = open_[i];
            if (level.value->is_array()) {
                size_t index = level.value->size();
                if (i + 1 < open_.size() && index > 0) --index;
                where += "[" + std::to_string(index) + "]";
            } else if (!level.key.empty()) {
                where += (where.empty() ? "" : ".") + level.key;
            }
        }
        return where;
    }

    [[noreturn]] void Fail(const std::string& problem, long at) const {
        std::string line;
        if (at >= 0)
            line = " (line " + std::to_string(1 + std::count(text_.begin(), text_.begin() + at, '\n')) + ")";
        throw FileError(file_, "", Where(), problem + line);
    }

    json& root_;
    const std::string& text_;
    const std::string& file_;
    std::vector<Level> open_;
};
} // namespace

json JsonFile::Parse(const std::string& text, const std::string& displayPath) {
    json root;
    TreeBuilder builder(root, text, displayPath);
    json::sax_parse(text, &builder);
    return root;
}

json JsonFile::Read(const std::string& fullPath, const std::string& displayPath) {
    return Parse(BinaryFile::ReadText(fullPath, displayPath, "a JSON file", kMaxBytes), displayPath);
}

json ReadJsonFile(const std::string& fullPath, const std::string& displayPath) {
    return JsonFile::Read(fullPath, displayPath);
}

} // namespace Engine
